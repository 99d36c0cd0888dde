// Re-indents compact JSON text for logs and files people read.
#pragma once

#include <string>
#include <string_view>

namespace bz {

class CPrettyJSON final {
public:
    CPrettyJSON() = delete;

    // A character pass, not a parser: any text goes in, white space already present is kept,
    // and an unbalanced closing bracket simply stops indenting further left than the margin.
    static std::string FormatJson(std::string_view str);
};

}  // namespace bz
