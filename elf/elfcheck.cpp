// SPDX-License-Identifier: LGPL-2.1-or-later
#include "elf/elfcheck.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// No library of this system spans more address space, has more version
// dependencies or definitions, or more names in one of them.
constexpr uint64_t kMaxImageSpan = uint64_t{1} << 30;
constexpr uint64_t kMaxVersionEntries = 4096;

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kMachine = EM_S390;
#else
constexpr unsigned kMachine = EM_NONE;  // taken from the running program
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Rela = ElfW(Rela);
using Rel = ElfW(Rel);
using Addr = ElfW(Addr);
using Verneed = ElfW(Verneed);
using Vernaux = ElfW(Vernaux);
using Verdef = ElfW(Verdef);
using Verdaux = ElfW(Verdaux);
using Nhdr = ElfW(Nhdr);

#if __SIZEOF_POINTER__ == 8
#define QISONG_R_SYM ELF64_R_SYM
#define QISONG_R_TYPE ELF64_R_TYPE
#define QISONG_ST_TYPE ELF64_ST_TYPE
#else
#define QISONG_R_SYM ELF32_R_SYM
#define QISONG_R_TYPE ELF32_R_TYPE
#define QISONG_ST_TYPE ELF32_ST_TYPE
#endif

unsigned runningMachine() {
  if (kMachine != EM_NONE) return kMachine;
  static const unsigned machine = [] {
    Ehdr own{};
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unsigned{EM_NONE};
    const bool ok = pread(fd, &own, sizeof own, 0) == static_cast<ssize_t>(sizeof own);
    close(fd);
    return ok ? unsigned{own.e_machine} : unsigned{EM_NONE};
  }();
  return machine;
}

// A loadable segment as the dynamic loader maps it.
struct Segment {
  uint64_t vaddr, memsz, offset, filesz;
  unsigned flags;
};

// Whether [start, start + length) lies inside [0, size), without overflow.
bool inside(uint64_t start, uint64_t length, uint64_t size) {
  return start <= size && length <= size - start;
}

// Checks an ELF shared object in memory for what the dynamic loader reads
// and trusts before any code of it runs: the headers, the segments, the
// dynamic section, the symbol, hash and version tables, the relocations and
// the initialisation functions. A file that passes can be mapped without
// touching a page beyond its end, and its tables send the loader nowhere
// outside its own image. Code bytes themselves are not checked.
class ElfCheck {
 public:
  explicit ElfCheck(const std::string& bytes) : bytes_(bytes) {}

  bool ok() {
    return header() && segments() && otherHeaders() && dynamicSection() && strings() && symbols() &&
           versions() && relocations() && initFunctions();
  }

  // After ok(): whether a visible function of this name is defined here,
  // as the dynamic loader would find it.
  bool definesFunction(const char* name) const {
    for (uint64_t i = 1; i < symbols_; ++i) {
      Sym sym{};
      const char* own = nullptr;
      if (!readImage(symtab_ + i * sizeof(Sym), &sym) || !symbolName(i, &own) ||
          std::strcmp(own, name) != 0)
        continue;
      const unsigned binding = ELF64_ST_BIND(sym.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(sym.st_other);
      if (sym.st_shndx != SHN_UNDEF && sym.st_shndx < SHN_LORESERVE &&
          (binding == STB_GLOBAL || binding == STB_WEAK) &&
          (visibility == STV_DEFAULT || visibility == STV_PROTECTED) &&
          QISONG_ST_TYPE(sym.st_info) == STT_FUNC && executable(sym.st_value))
        return true;
    }
    return false;
  }

 private:
  template <typename T>
  bool readFile(uint64_t offset, T* out) const {
    if (!inside(offset, sizeof(T), bytes_.size())) return false;
    std::memcpy(out, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // The segment whose file-backed part holds [address, address + length).
  const Segment* fileSegment(uint64_t address, uint64_t length) const {
    for (const Segment& s : loads_)
      if (address >= s.vaddr && inside(address - s.vaddr, length, s.filesz)) return &s;
    return nullptr;
  }
  // The segment whose memory holds [address, address + length).
  const Segment* memorySegment(uint64_t address, uint64_t length) const {
    for (const Segment& s : loads_)
      if (address >= s.vaddr && inside(address - s.vaddr, length, s.memsz)) return &s;
    return nullptr;
  }
  bool executable(uint64_t address) const {
    const Segment* s = memorySegment(address, 1);
    return s && (s->flags & PF_X);
  }
  bool inImage(uint64_t address) const {
    for (const Segment& s : loads_)
      if (address >= s.vaddr && address - s.vaddr <= s.memsz) return true;  // one past the end too
    return false;
  }
  // Reads a T at a virtual address from the file bytes behind it.
  template <typename T>
  bool readImage(uint64_t address, T* out) const {
    const Segment* s = fileSegment(address, sizeof(T));
    return s && readFile(s->offset + (address - s->vaddr), out);
  }
  // A table of length bytes at a virtual address, all of it from the file.
  bool fileTable(uint64_t address, uint64_t length) const {
    return length == 0 || fileSegment(address, length);
  }

  bool header() {
    if (!readFile(0, &ehdr_)) return false;
    const unsigned char* id = ehdr_.e_ident;
    const bool abi = id[EI_OSABI] == ELFOSABI_SYSV || id[EI_OSABI] == ELFOSABI_GNU;
    return std::memcmp(id, ELFMAG, SELFMAG) == 0 && id[EI_CLASS] == kClass &&
           id[EI_DATA] == kData && id[EI_VERSION] == EV_CURRENT && abi && ehdr_.e_type == ET_DYN &&
           ehdr_.e_machine == runningMachine() && ehdr_.e_version == EV_CURRENT &&
           ehdr_.e_phentsize == sizeof(Phdr) && ehdr_.e_phnum > 0 && ehdr_.e_phnum < PN_XNUM &&
           inside(ehdr_.e_phoff, uint64_t{ehdr_.e_phnum} * sizeof(Phdr), bytes_.size());
  }

  bool segments() {
    for (unsigned i = 0; i < ehdr_.e_phnum; ++i) {
      Phdr p{};
      readFile(ehdr_.e_phoff + i * sizeof(Phdr), &p);
      phdrs_.push_back(p);
      if (p.p_type != PT_LOAD) continue;
      // Only writable memory may extend past the file (the loader clears
      // that part, which in code would leave zeros to run).
      if (p.p_filesz > p.p_memsz || p.p_memsz == 0 ||
          (!(p.p_flags & PF_W) && p.p_filesz != p.p_memsz) ||
          !inside(p.p_offset, p.p_filesz, bytes_.size()) || p.p_vaddr > kMaxImageSpan ||
          p.p_memsz > kMaxImageSpan)
        return false;
      if (p.p_align > 1 && ((p.p_align & (p.p_align - 1)) || (p.p_vaddr - p.p_offset) % p.p_align))
        return false;
      // In order and apart, in memory and in the file alike.
      if (!loads_.empty() && (p.p_vaddr < loads_.back().vaddr + loads_.back().memsz ||
                              p.p_offset < loads_.back().offset + loads_.back().filesz))
        return false;
      loads_.push_back({p.p_vaddr, p.p_memsz, p.p_offset, p.p_filesz, p.p_flags});
    }
    return !loads_.empty() &&
           loads_.back().vaddr + loads_.back().memsz - loads_.front().vaddr <= kMaxImageSpan;
  }

  // Every other part the loader reads lies in a loadable segment, at the
  // same place in the file as in memory.
  bool otherHeaders() {
    int dynamics = 0;
    for (const Phdr& p : phdrs_) {
      switch (p.p_type) {
        case PT_LOAD:
        case PT_NULL:
        case PT_GNU_STACK: continue;
        case PT_GNU_RELRO:
          if (!memorySegment(p.p_vaddr, p.p_memsz)) return false;
          continue;
        case PT_TLS:
          if (p.p_filesz > p.p_memsz || (p.p_align > 1 && (p.p_align & (p.p_align - 1))))
            return false;
          tlsSize_ = p.p_memsz;
          hasTls_ = true;
          break;
        case PT_DYNAMIC:
          ++dynamics;
          dynamic_ = p;
          break;
        case PT_PHDR:
          if (p.p_offset != ehdr_.e_phoff) return false;
          break;
        case PT_NOTE:
        case PT_GNU_PROPERTY:
        case PT_GNU_EH_FRAME:
        case PT_INTERP: break;
        default: continue;  // not read by the loader
      }
      if (p.p_filesz == 0) continue;
      const Segment* s = fileSegment(p.p_vaddr, p.p_filesz);
      if (!s || p.p_offset != s->offset + (p.p_vaddr - s->vaddr)) return false;
      if ((p.p_type == PT_NOTE || p.p_type == PT_GNU_PROPERTY) && !notes(p)) return false;
    }
    return dynamics == 1;
  }

  // The notes, measured as the loader measures them.
  bool notes(const Phdr& p) const {
    const uint64_t align = p.p_align == 8 ? 8 : 4;
    const auto up = [align](uint64_t n) { return (n + align - 1) / align * align; };
    uint64_t at = 0;
    while (at < p.p_filesz) {
      Nhdr note;
      if (!inside(at, sizeof note, p.p_filesz) || !readFile(p.p_offset + at, &note)) return false;
      const uint64_t end = up(at + sizeof note + note.n_namesz) + note.n_descsz;
      if (end > p.p_filesz) return false;
      at = up(end);
    }
    return true;
  }

  bool dynamicSection() {
    if (dynamic_.p_filesz < sizeof(Dyn)) return false;
    const uint64_t count = dynamic_.p_filesz / sizeof(Dyn);
    for (uint64_t i = 0; i < count; ++i) {
      Dyn d{};
      readFile(dynamic_.p_offset + i * sizeof(Dyn), &d);
      if (d.d_tag == DT_NULL) return pairedTags();
      const uint64_t value = d.d_un.d_val;
      if (d.d_tag >= 0 && d.d_tag < 64) present_ |= uint64_t{1} << d.d_tag;
      switch (d.d_tag) {
        case DT_NEEDED:
        case DT_SONAME:
        case DT_RPATH:
        case DT_RUNPATH:
        case DT_AUXILIARY:
        case DT_FILTER: names_.push_back(value); break;
        case DT_STRTAB: strtab_ = value; break;
        case DT_STRSZ: strsz_ = value; break;
        case DT_SYMTAB: symtab_ = value; break;
        case DT_SYMENT:
          if (value != sizeof(Sym)) return false;
          break;
        case DT_HASH: hash_ = value; break;
        case DT_GNU_HASH:
          gnuHash_ = value;
          haveGnuHash_ = true;
          break;
        case DT_RELA: rela_ = value; break;
        case DT_RELASZ: relasz_ = value; break;
        case DT_RELAENT:
          if (value != sizeof(Rela)) return false;
          break;
        case DT_REL: rel_ = value; break;
        case DT_RELSZ: relsz_ = value; break;
        case DT_RELENT:
          if (value != sizeof(Rel)) return false;
          break;
        case DT_JMPREL: jmprel_ = value; break;
        case DT_PLTRELSZ: pltrelsz_ = value; break;
        case DT_PLTREL:
          if (value != DT_RELA && value != DT_REL) return false;
          pltrel_ = value;
          break;
        case DT_RELR: relr_ = value; break;
        case DT_RELRSZ: relrsz_ = value; break;
        case DT_RELRENT:
          if (value != sizeof(Addr)) return false;
          break;
        case DT_TEXTREL: textrel_ = true; break;
        case DT_FLAGS: textrel_ = textrel_ || (value & DF_TEXTREL); break;
        case DT_INIT:
        case DT_FINI: functions_.push_back(value); break;
        case DT_INIT_ARRAY: initArray_ = value; break;
        case DT_INIT_ARRAYSZ: initArraySize_ = value; break;
        case DT_FINI_ARRAY: finiArray_ = value; break;
        case DT_FINI_ARRAYSZ: finiArraySize_ = value; break;
        case DT_PLTGOT:
          if (!memorySegment(value, 3 * sizeof(Addr))) return false;
          break;
        case DT_VERSYM:
          versym_ = value;
          haveVersym_ = true;
          break;
        case DT_VERNEED:
          verneed_ = value;
          haveVerneed_ = true;
          break;
        case DT_VERDEF:
          verdef_ = value;
          haveVerdef_ = true;
          break;
        default: break;
      }
    }
    return false;  // no end mark inside the section
  }

  bool has(int64_t tag) const { return present_ >> tag & 1; }

  // The loader reads the size of a table wherever it finds the table's
  // address, without looking whether there is one.
  bool pairedTags() const {
    static const int64_t kPairs[][2] = {{DT_STRTAB, DT_STRSZ},
                                        {DT_RELA, DT_RELASZ},
                                        {DT_RELA, DT_RELAENT},
                                        {DT_REL, DT_RELSZ},
                                        {DT_REL, DT_RELENT},
                                        {DT_RELR, DT_RELRSZ},
                                        {DT_RELR, DT_RELRENT},
                                        {DT_JMPREL, DT_PLTRELSZ},
                                        {DT_JMPREL, DT_PLTREL},
                                        {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                                        {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                                        {DT_SYMTAB, DT_SYMENT}};
    for (const auto& pair : kPairs)
      if (has(pair[0]) != has(pair[1])) return false;
    if ((haveVerneed_ || haveVerdef_) && !haveVersym_) return false;
#if defined(__x86_64__)
    if (has(DT_REL) || (has(DT_PLTREL) && pltrel_ != DT_RELA)) return false;
#endif
    return has(DT_STRTAB) && has(DT_SYMTAB);
  }

  bool string(uint64_t offset) const {
    return offset < strsz_ && std::memchr(bytes_.data() + strings_ + offset, 0, strsz_ - offset);
  }

  bool strings() {
    const Segment* s = strsz_ ? fileSegment(strtab_, strsz_) : nullptr;
    if (!s) return false;
    strings_ = s->offset + (strtab_ - s->vaddr);
    for (uint64_t name : names_)
      if (!string(name)) return false;
    return true;
  }

  // The name of symbol index, when the symbol and its name are there.
  bool symbolName(uint64_t index, const char** name) const {
    Sym sym{};
    if (!readImage(symtab_ + index * sizeof(Sym), &sym) || !string(sym.st_name)) return false;
    *name = bytes_.data() + strings_ + sym.st_name;
    return true;
  }

  static uint32_t gnuHash(const char* name) {
    uint32_t h = 5381;
    for (; *name; ++name) h = h * 33 + static_cast<unsigned char>(*name);
    return h;
  }

  static uint32_t sysvHash(const char* name) {
    uint32_t h = 0;
    for (; *name; ++name) {
      h = (h << 4) + static_cast<unsigned char>(*name);
      h ^= (h >> 24) & 0xf0;
    }
    return h & 0x0fffffff;
  }

  // The number of symbols, from the hash table the loader looks them up in
  // (the GNU one when there is one). Every chain must end, and every name in
  // it must hash to its bucket: a renamed symbol is a damaged table.
  bool symbolCount() {
    if (haveGnuHash_) {
      uint32_t head[4];  // buckets, first hashed symbol, bloom words, bloom shift
      if (!readImage(gnuHash_, &head) || head[0] == 0 || head[2] == 0 ||
          (head[2] & (head[2] - 1)) || head[3] >= 8 * sizeof(Addr))
        return false;
      const uint64_t buckets = gnuHash_ + 16 + uint64_t{head[2]} * sizeof(Addr);
      if (!fileTable(buckets, 4 * uint64_t{head[0]})) return false;
      const uint64_t chains = buckets + 4 * uint64_t{head[0]};
      // The chains follow each other, bucket by bucket, each ending with a
      // hash whose lowest bit is set; so each is walked once.
      uint64_t count = head[1];
      for (uint64_t b = 0; b < head[0]; ++b) {
        uint32_t start = 0;
        readImage(buckets + 4 * b, &start);
        if (start == 0) continue;
        if (start < count) return false;
        uint64_t index = start;
        for (uint32_t hash = 0; !(hash & 1); ++index) {
          const char* name = nullptr;
          if (!readImage(chains + 4 * (index - head[1]), &hash) || !symbolName(index, &name))
            return false;
          const uint32_t h = gnuHash(name);
          if ((h ^ hash) >> 1 || h % head[0] != b) return false;
        }
        count = index;
      }
      symbols_ = count;
      return true;
    }
    if (!has(DT_HASH)) return false;
    uint32_t head[2];  // buckets, chain entries (= symbols)
    if (!readImage(hash_, &head) || head[0] == 0 ||
        !fileTable(hash_, 8 + 4 * (uint64_t{head[0]} + head[1])))
      return false;
    std::vector<bool> seen(head[1]);
    for (uint64_t b = 0; b < head[0]; ++b) {
      uint32_t index = 0;
      readImage(hash_ + 8 + 4 * b, &index);
      while (index != 0) {
        const char* name = nullptr;
        if (index >= head[1] || seen[index] || !symbolName(index, &name) ||
            sysvHash(name) % head[0] != b)
          return false;
        seen[index] = true;
        readImage(hash_ + 8 + 4 * (uint64_t{head[0]} + index), &index);
      }
    }
    symbols_ = head[1];
    return true;
  }

  bool symbols() {
    if (!has(DT_SYMTAB) || !symbolCount()) return false;
    for (uint64_t i = 0; i < symbols_; ++i)
      if (!symbol(i)) return false;
    return true;
  }

  bool symbol(uint64_t index) const {
    Sym sym{};
    if (!readImage(symtab_ + index * sizeof(Sym), &sym) || !string(sym.st_name)) return false;
#if defined(__x86_64__)
    if (sym.st_other & ~3) return false;  // no other bits on this machine
#endif
    // An undefined symbol of another visibility would have been bound by
    // the linker; the loader takes it for one of this library.
    if (sym.st_shndx == SHN_UNDEF && ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) return false;
    if (sym.st_shndx == SHN_UNDEF || sym.st_shndx == SHN_ABS) return true;
    if (sym.st_shndx >= SHN_LORESERVE) return false;  // the loader takes it for a definition
    const unsigned type = QISONG_ST_TYPE(sym.st_info);
    if (type == STT_TLS) return hasTls_ && sym.st_value <= tlsSize_;
    if (type == STT_FUNC || type == STT_GNU_IFUNC) return executable(sym.st_value);
    return inImage(sym.st_value);
  }

  // A symbol's version index names a version the tables define.
  bool version(uint64_t index) const {
    uint16_t version = 0;
    return !haveVersym_ ||
           (readImage(versym_ + 2 * index, &version) && (version & 0x7fff) <= highestVersion_);
  }

  // The version tables, walked as the loader walks them: by their links
  // until a zero link (it does not use the counts), so a loop or a link out
  // of the image is refused.
  bool versions() {
    uint64_t& highest = highestVersion_;
    uint64_t at = verneed_;
    for (uint64_t n = 0; haveVerneed_; ++n) {
      Verneed need{};
      if (n >= kMaxVersionEntries || !readImage(at, &need) || need.vn_version != 1 ||
          !string(need.vn_file))
        return false;
      uint64_t auxAt = at + need.vn_aux;
      for (uint64_t k = 0;; ++k) {
        Vernaux aux{};
        if (k >= kMaxVersionEntries || !readImage(auxAt, &aux) || !string(aux.vna_name))
          return false;
        if ((aux.vna_other & 0x7fff) > highest) highest = aux.vna_other & 0x7fff;
        if (aux.vna_next == 0) break;
        auxAt += aux.vna_next;
      }
      if (need.vn_next == 0) break;
      at += need.vn_next;
    }
    at = verdef_;
    for (uint64_t n = 0; haveVerdef_; ++n) {
      Verdef def{};
      if (n >= kMaxVersionEntries || !readImage(at, &def) || def.vd_version != 1) return false;
      if ((def.vd_ndx & 0x7fff) > highest) highest = def.vd_ndx & 0x7fff;
      uint64_t auxAt = at + def.vd_aux;
      for (uint64_t k = 0; k < def.vd_cnt; ++k) {
        Verdaux aux{};
        if (k >= kMaxVersionEntries || !readImage(auxAt, &aux) || !string(aux.vda_name))
          return false;
        if (aux.vda_next == 0) break;
        auxAt += aux.vda_next;
      }
      if (def.vd_next == 0) break;
      at += def.vd_next;
    }
    for (uint64_t i = 0; i < symbols_; ++i)
      if (!version(i)) return false;
    return true;
  }

  // A place set to a symbol's address plus addend: remembered for the
  // initialisation arrays, with kElsewhere for a symbol of another library.
  bool symbolTarget(uint64_t index, int64_t addend, uint64_t place) {
    Sym sym{};
    if (!readImage(symtab_ + index * sizeof(Sym), &sym)) return false;
    const bool here = index != 0 && sym.st_shndx != SHN_UNDEF && sym.st_shndx != SHN_ABS;
    targets_.push_back({place, here ? sym.st_value + static_cast<uint64_t>(addend) : kElsewhere});
    return true;
  }

  // A relocation: its place lies in writable memory of the image, its
  // symbol in the table; on x86-64 only the kinds a shared object holds, and
  // a base-relative value points into the image.
  bool relocation(uint64_t offset, uint64_t info, int64_t addend) {
    // The hash table counts only the symbols it holds; one past them (an
    // undefined one, say) is checked on its own.
    const uint64_t index = QISONG_R_SYM(info);
    if (index >= symbols_ && !(symbol(index) && version(index))) return false;
    const Segment* s = memorySegment(offset, sizeof(Addr));
    if (!s || (!(s->flags & PF_W) && !textrel_)) return false;
#if defined(__x86_64__)
    const uint64_t address = static_cast<uint64_t>(addend);
    switch (QISONG_R_TYPE(info)) {
      case R_X86_64_64:
        if (!symbolTarget(QISONG_R_SYM(info), addend, offset)) return false;
        break;
      case R_X86_64_NONE:
      case R_X86_64_GLOB_DAT:
      case R_X86_64_JUMP_SLOT:
      case R_X86_64_DTPMOD64:
      case R_X86_64_DTPOFF64:
      case R_X86_64_TPOFF64:
      case R_X86_64_TLSDESC: break;
      case R_X86_64_RELATIVE:
        if (!inImage(address)) return false;
        break;
      case R_X86_64_IRELATIVE:
        if (!executable(address)) return false;
        break;
      default: return false;
    }
    if (QISONG_R_TYPE(info) == R_X86_64_RELATIVE) targets_.push_back({offset, address});
#else
    (void)addend;
#endif
    return true;
  }

  bool table(uint64_t address, uint64_t size, bool withAddend) {
    const uint64_t entry = withAddend ? sizeof(Rela) : sizeof(Rel);
    if (size % entry || !fileTable(address, size)) return false;
    for (uint64_t at = address; at < address + size; at += entry) {
      if (withAddend) {
        Rela r{};
        readImage(at, &r);
        if (!relocation(r.r_offset, r.r_info, r.r_addend)) return false;
      } else {
        Rel r{};
        readImage(at, &r);
        if (!relocation(r.r_offset, r.r_info, 0)) return false;
      }
    }
    return true;
  }

  // A base-relative relocation of the packed form: the value in place is
  // the target.
  bool packedRelative(uint64_t place) {
    const Segment* s = memorySegment(place, sizeof(Addr));
    Addr target = 0;
    if (!s || (!(s->flags & PF_W) && !textrel_) || !readImage(place, &target) || !inImage(target))
      return false;
    targets_.push_back({place, target});
    return true;
  }

  bool packedTable() {
    if (relrsz_ % sizeof(Addr) || !fileTable(relr_, relrsz_)) return false;
    constexpr unsigned kBits = 8 * sizeof(Addr);
    uint64_t base = 0;
    for (uint64_t at = relr_; at < relr_ + relrsz_; at += sizeof(Addr)) {
      Addr entry = 0;
      readImage(at, &entry);
      if (!(entry & 1)) {
        if (!packedRelative(entry)) return false;
        base = entry + sizeof(Addr);
        continue;
      }
      for (unsigned bit = 1; bit < kBits; ++bit)
        if ((entry >> bit & 1) && !packedRelative(base + (bit - 1) * sizeof(Addr))) return false;
      base += (kBits - 1) * sizeof(Addr);
    }
    return true;
  }

  bool relocations() {
    const bool ok = table(rela_, relasz_, true) && table(rel_, relsz_, false) &&
                    (pltrelsz_ == 0 || table(jmprel_, pltrelsz_, pltrel_ == DT_RELA)) &&
                    packedTable();
    std::sort(targets_.begin(), targets_.end());
    return ok;
  }

  // The functions the loader calls before any caller can: DT_INIT and
  // DT_FINI, and every entry of the two arrays.
  bool initFunctions() const {
    for (uint64_t f : functions_)
      if (!executable(f)) return false;
    for (const auto& [array, size] :
         {std::pair{initArray_, initArraySize_}, std::pair{finiArray_, finiArraySize_}}) {
      if (size == 0) continue;
      if (size % sizeof(Addr) || !memorySegment(array, size)) return false;
#if defined(__x86_64__)
      // Each entry is set by a relocation, to code of the image or to a
      // function of another library.
      for (uint64_t at = array; at < array + size; at += sizeof(Addr)) {
        auto found = std::lower_bound(targets_.begin(), targets_.end(),
                                      std::pair<uint64_t, uint64_t>{at, 0});
        if (found == targets_.end() || found->first != at ||
            (found->second != kElsewhere && !executable(found->second)))
          return false;
      }
#endif
    }
    return true;
  }

  const std::string& bytes_;
  Ehdr ehdr_{};
  std::vector<Phdr> phdrs_;
  std::vector<Segment> loads_;
  Phdr dynamic_{};
  bool hasTls_ = false;
  uint64_t tlsSize_ = 0;
  std::vector<uint64_t> names_, functions_;
  uint64_t strtab_ = 0, strsz_ = 0, strings_ = 0, symtab_ = 0, hash_ = 0, gnuHash_ = 0,
           symbols_ = 0;
  bool haveGnuHash_ = false, haveVersym_ = false, textrel_ = false;
  uint64_t rela_ = 0, relasz_ = 0, rel_ = 0, relsz_ = 0, jmprel_ = 0, pltrelsz_ = 0, pltrel_ = 0;
  uint64_t relr_ = 0, relrsz_ = 0;
  uint64_t initArray_ = 0, initArraySize_ = 0, finiArray_ = 0, finiArraySize_ = 0;
  uint64_t versym_ = 0, verneed_ = 0, verdef_ = 0;
  bool haveVerneed_ = false, haveVerdef_ = false;
  uint64_t present_ = 0;  // the tags below 64 that the dynamic section has
  uint64_t highestVersion_ = 1;
  static constexpr uint64_t kElsewhere = UINT64_MAX;
  std::vector<std::pair<uint64_t, uint64_t>> targets_;  // place, address it is set to
};

}  // namespace

bool isLoadableElf(const std::string& bytes) { return ElfCheck(bytes).ok(); }

bool elfDefinesFunction(const std::string& bytes, const char* name) {
  ElfCheck check(bytes);
  return name && check.ok() && check.definesFunction(name);
}
