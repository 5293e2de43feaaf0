// Names in UTF-8, as the programs carry them, and in UTF-16, as Windows
// takes them, each turned into the other. An unpaired surrogate, which a
// Windows name may hold, passes both ways in its three-byte form, so that no
// name is changed on the way.
#ifndef PLATFORM_UTF8_WIN32_H_
#define PLATFORM_UTF8_WIN32_H_

#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text);

#endif  // PLATFORM_UTF8_WIN32_H_
