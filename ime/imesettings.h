// SPDX-License-Identifier: LGPL-2.1-or-later
// What a user may set about the input method, the same for every frontend:
// the frontend reads them from its framework's configuration and hands
// them to the core, which alone acts on them.
#pragma once

#include <cstddef>

struct ImeSettings {
  // Candidates on a page, 1 to kMaxPageSize.
  static constexpr size_t kMaxPageSize = 9;
  size_t pageSize = kMaxPageSize;

  // The chord held with 1 .. 9 to choose a candidate; the digits alone are
  // tone digits.
  enum class Chooser { Alt, Control };
  Chooser chooser = Chooser::Alt;

  // Punctuation typed outside a key: full-width Chinese forms (，。) or the
  // ASCII bytes. Control+period switches one input context between them.
  bool fullWidth = true;

  // What a composition becomes when the input method is switched off or the
  // focus moves away.
  enum class OnLeave { Typed, Highlighted, Nothing };
  OnLeave onLeave = OnLeave::Typed;

  // The Shift key that, pressed and released alone, switches to Latin
  // typing and back.
  enum class LatinKey { EitherShift, LeftShift, RightShift, None };
  LatinKey latinKey = LatinKey::EitherShift;

  // Candidate order: the tables' own (slot 1 to 30, file order), or the
  // candidates chosen most recently first.
  enum class Order { Tables, Recent };
  Order order = Order::Tables;

  bool operator==(const ImeSettings&) const = default;
};
