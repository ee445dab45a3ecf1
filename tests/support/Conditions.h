#pragma once
// Test set-up for the two conditions a machine rarely has by itself: a full file
// system and a locale with a decimal comma.
#include <string>

#include <locale.h>

// Mounts a tmpfs of `bytes` at `folder` (which must exist), in a mount namespace of
// this process's own, so nothing outside the test sees it and it goes when the
// process ends; processes the test starts share it. Needs root or user namespaces
// (CI runs as root); false with `why` when neither is to be had, for the test to skip.
bool mountSmallDisk(const std::string& folder, long bytes, std::string& why);

// A locale whose decimal point is a comma (de_DE.UTF-8): the installed one, or one
// made with localedef into a folder of its own and found through LOCPATH, which this
// sets for the process and its children. Null with `why` when none can be had.
// `name` is what LC_ALL names it by.
locale_t decimalCommaLocale(std::string& name, std::string& why);
