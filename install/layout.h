// What both installation tools hand to the input method manager.
#pragma once

// The module's file name, found in the system directory.
constexpr const char kImeFileName[] = "qs32.ime";
// The layout text 青松, two Big5 characters.
constexpr const char kLayoutText[] = "\xab\x43\xaa\x51";
