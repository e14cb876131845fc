// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/texts.h"

#include <cerrno>

#include "editor/core/filebytes.h"
#include "layout/layout.h"

const char kTitle[] = "lktv410  青松輸入法 對照表輸入 資料/詞典 製作 程式";
const char kApplicationTitle[] = "對照表 製作程式";

const char kStatusTotal[] = "總共";
const char kStatusLines[] = " 列";
const char kStatusModified[] = "資料修改過";

const char kReportCount[] = "總共有 ";
const char kReportEntries[] = " 個詞條";
// Of the three leading breaks one ends the count's line and two leave blank lines; the closing
// pair leaves one blank line before the path.
const char kReportDone[] = "\r\n\r\n\r\n製作完成，檔案存做:\r\n\r\n";
const char kReportFailed[] = "\r\n\r\n\r\n製作失敗，檔案無法寫入:\r\n\r\n";
const char kBuildTooLarge[] =
    "Cannot build the dictionary: the table and its includes are larger than one build may "
    "hold (2 GiB of entries). The dictionary is as it was.";
const char kSortRefused[] =
    "詞條過頭濟，排序可能有問題，\r\n\r\n請用其他工具\r\n或者是\r\n減少資料ｅ量";
const char kUnencodable[] = "下面 ê 字 Big5 無法度 存，\r\n已經 換做「?」：\r\n\r\n";

const char kSettingsComment[] =
    "//lktv4.ini, unless you know what you are doing, don't change this file, but deleting this "
    "file is alright";

// The caption, both lines and the three answers also stand as literals in editor/mmDirty.cpp, so a
// new wording has to go into both places.
const char kDirtyCaption[] = "青松輸入法  對照表詞庫";
const char kDirtyLine1[] = "資料檔案已經修改過， iauve 存檔";
const char kDirtyLine2[] = "是m是 現在 veh 存檔？";
const char kAnswerYes[] = "是";
const char kAnswerNo[] = "無愛";
const char kAnswerCancel[] = "取消";
const char kMessageCaption[] = "lktv410.exe";
const char kProductName[] = "青松輸入法 對照表輸入 詞庫製作 程式";
const char kVersion[] = "Version 4.10";
const char kContact[] = "聯絡";
const char kManualCaption[] = "使用小手冊";

std::array<std::string, 4> contactLines(
    char drive, const std::function<std::string(std::string_view)>& utf8Of) {
  std::array<std::string, 4> lines;
  std::string bytes;
  bool any = false;
  if (readFileBytes(installFile(drive, kContactFileName).text(), 4096, &bytes) == 0) {
    // Decoded before it is split, so the offsets below count UTF-8 bytes. The About box's decoder
    // already turns each break into LF; the CR cases matter for a utf8Of that keeps them.
    const std::string text = utf8Of(bytes);
    size_t start = 0;
    for (std::string& line : lines) {
      // Only a line that ran to the end of the text puts start beyond it, and substr would throw
      // there. The lines not reached stay empty.
      if (start > text.size()) break;
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      line = text.substr(start, end - start);
      if (line.find_first_not_of(" \t") != std::string::npos) any = true;
      // CR LF is stepped over as one break: in "a\r\nb" end is 1 and the next start 3. At the end
      // of the text the comparison sees an empty rest, so start becomes size + 1 and the loop
      // stops.
      start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  // The neutral lines replace all four together, when the file could not be read or its first four
  // lines hold nothing but blanks and tabs.
  if (!any) lines = {"本程式 由 青松輸入法 提供", "聯絡方式 請看 安裝目錄 ê 說明", "", ""};
  return lines;
}
