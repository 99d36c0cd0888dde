/*
 * Maps languages to two-letter codes and locale names to languages through two separate tables.
 * They are not mirror images: several codes may lead to one language, as "he" and "iw" both give
 * Hebrew, while the outgoing table has one code per language. Both lookups scan from the front and
 * have a fallback, "EN" for codes and Unknown for locales.
 */
#include "numbers/LanguageUtils.h"

#include <cctype>
#include <utility>

namespace bz {
namespace {

using enum SystemLanguage;

constexpr std::pair<SystemLanguage, const char*> kCodes[] = {
    {Afrikaans, "AF"},  {Arabic, "AR"},    {Basque, "EU"},        {Belarusian, "BY"},
    {Bulgarian, "BG"},  {Catalan, "CA"},   {Chinese, "ZH"},       {Czech, "CS"},
    {Danish, "DA"},     {Dutch, "NL"},     {English, "EN"},       {Estonian, "ET"},
    {Faroese, "FO"},    {Finnish, "FI"},   {French, "FR"},        {German, "DE"},
    {Greek, "EL"},      {Hebrew, "IW"},    {Icelandic, "IS"},     {Indonesian, "IN"},
    {Italian, "IT"},    {Japanese, "JA"},  {Korean, "KO"},        {Latvian, "LV"},
    {Lithuanian, "LT"}, {Norwegian, "NO"}, {Polish, "PL"},        {Portuguese, "PT"},
    {Romanian, "RO"},   {Russian, "RU"},   {SerboCroatian, "SH"}, {Slovak, "SK"},
    {Slovenian, "SL"},  {Spanish, "ES"},   {Swedish, "SV"},       {Thai, "TH"},
    {Turkish, "TR"},    {Ukrainian, "UK"}, {Vietnamese, "VI"},
};

// ISO 639-1 codes (and the old ones some systems still report) to languages.
constexpr std::pair<std::string_view, SystemLanguage> kLocaleLanguages[] = {
    {"af", Afrikaans},     {"ar", Arabic},        {"eu", Basque},        {"be", Belarusian},
    {"bg", Bulgarian},     {"ca", Catalan},       {"cs", Czech},         {"da", Danish},
    {"nl", Dutch},         {"en", English},       {"et", Estonian},      {"fo", Faroese},
    {"fi", Finnish},       {"fr", French},        {"de", German},        {"el", Greek},
    {"he", Hebrew},        {"iw", Hebrew},        {"hu", Hungarian},     {"is", Icelandic},
    {"id", Indonesian},    {"in", Indonesian},    {"it", Italian},       {"ja", Japanese},
    {"ko", Korean},        {"lv", Latvian},       {"lt", Lithuanian},    {"no", Norwegian},
    {"nb", Norwegian},     {"nn", Norwegian},     {"pl", Polish},        {"pt", Portuguese},
    {"ro", Romanian},      {"ru", Russian},       {"sh", SerboCroatian}, {"sr", SerboCroatian},
    {"hr", SerboCroatian}, {"bs", SerboCroatian}, {"sk", Slovak},        {"sl", Slovenian},
    {"es", Spanish},       {"sv", Swedish},       {"th", Thai},          {"tr", Turkish},
    {"uk", Ukrainian},     {"vi", Vietnamese},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a signed char can hold for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::string LanguageUtils::Get2LetterISOCodeFromSystemLanguage(SystemLanguage language) {
    for (const auto& [lang, code] : kCodes) {
        if (lang == language) {
            return code;
        }
    }
    return "EN";
}

SystemLanguage LanguageUtils::FromLocaleName(std::string_view locale) {
    // Drops encoding and modifier: "de_DE.UTF-8@euro" becomes "de_de". The string must stay alive
    // to the end of the function, since the views below point into it.
    const std::string name = Lower(locale.substr(0, locale.find_first_of(".@")));
    const std::string_view text = name;
    // Takes either separator, so "pt_br" and "pt-br" both give "pt".
    const std::string_view lang = text.substr(0, text.find_first_of("_-"));
    if (lang == "zh") {
        // Keeps its leading separator, as in "_hant_hk". The script is searched for anywhere in
        // it, but a region has to be the whole rest. So "zh_tw" is Traditional, "zh_cn" falls
        // through to Simplified, and bare "zh" stays the general Chinese.
        const std::string_view rest = text.substr(lang.size());
        if (rest.find("hant") != std::string_view::npos || rest == "_tw" || rest == "-tw" ||
            rest == "_hk" || rest == "-hk" || rest == "_mo" || rest == "-mo") {
            return ChineseTraditional;
        }
        if (rest.empty()) {
            return Chinese;
        }
        return ChineseSimplified;
    }
    // Compares the whole language part, so a three-letter "eng" or an empty name matches no row
    // and ends as Unknown.
    for (const auto& [code, language] : kLocaleLanguages) {
        if (code == lang) {
            return language;
        }
    }
    return Unknown;
}

}  // namespace bz
