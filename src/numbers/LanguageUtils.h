// The device's system language and its two-letter code.
#pragma once

#include <string>
#include <string_view>

namespace bz {

// The languages a device can report.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

class LanguageUtils final {
public:
    LanguageUtils() = delete;

    // Upper-case code; "EN" for Hungarian, the two scripted Chinese values and Unknown.
    static std::string Get2LetterISOCodeFromSystemLanguage(SystemLanguage language);

    // Reads a POSIX or BCP 47 locale name ("de_DE.UTF-8", "pt-BR", "zh_TW", "C") into the
    // system language, for platform code that only has such a name.
    static SystemLanguage FromLocaleName(std::string_view locale);
};

}  // namespace bz
