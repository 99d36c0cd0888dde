/*
 * Evaluates an arithmetic text by recursive descent: a sum is made of terms, a term of factors,
 * and a factor is a literal, a float(...) call or a parenthesised sum. The methods share one
 * cursor, pos_, and leave it just after what they have read. Values travel up as a big number or a
 * double, and the kind of the right operand decides which arithmetic is used. Broken syntax ends
 * the evaluation with an exception that names the cursor's position.
 */
#include "calc/Calculator.h"

#include <charconv>
#include <optional>
#include <variant>

#include "numbers/NumberLocale.h"

namespace bz::calc {
namespace {

// An operand: a big number, or a float kept as a float so "x * float(1.15)" uses the float
// operators with the float's exact binary value.
using Value = std::variant<BigNumber, double>;

BigNumber AsBig(const Value& v) {
    if (const double* x = std::get_if<double>(&v)) {
        return BigNumber(*x, 0);
    }
    return std::get<BigNumber>(v);
}

// Letters count as well, for suffixes such as the K of 1.5K and for the word float. Whether the
// collected text is a number is decided later, by BigNumber::Parse.
bool IsLiteralChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == ',';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Good for one Run(), as the cursor is not reset. It holds only a view, so the text must outlive
// it.
class Parser final {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    BigNumber Run() {
        Value v = Expression(0);
        // Expression stops at the first character it cannot use, so leftovers are caught here: "2
        // 3" fails with "unexpected '3' at position 3".
        SkipSpace();
        if (pos_ != text_.size()) {
            Fail("unexpected '" + std::string(1, text_[pos_]) + "'");
        }
        return AsBig(v);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw SyntaxError(what + " at position " + std::to_string(pos_ + 1));
    }

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            ++pos_;
        }
    }

    // Works from left to right: "10 - 4 - 3" is (10 - 4) - 3 = 3. Term consumes * and / first, so
    // they bind tighter. depth is passed on unchanged because only parentheses nest.
    Value Expression(int depth) {
        Value left = Term(depth);
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) {
                return left;
            }
            const char op = text_[pos_++];
            Value right = Term(depth);
            left = Apply(left, op, right);
        }
    }

    Value Term(int depth) {
        Value left = Factor(depth);
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/')) {
                return left;
            }
            const char op = text_[pos_++];
            Value right = Factor(depth);
            left = Apply(left, op, right);
        }
    }

    // The left operand is converted to a big number, so a float reaches the double operators only
    // on the right. The result is a big number too; a double survives only where no operator
    // touches it, as in "(float(1.15))".
    static Value Apply(const Value& left, char op, const Value& right) {
        const BigNumber a = AsBig(left);
        if (const double* x = std::get_if<double>(&right)) {
            switch (op) {
                case '+':
                    return a + *x;
                case '-':
                    return a - *x;
                case '*':
                    return a * *x;
                default:
                    return a / *x;
            }
        }
        const BigNumber& b = std::get<BigNumber>(right);
        switch (op) {
            case '+':
                return BigNumber::Sum(a, b);
            case '-':
                return BigNumber::Difference(a, b);
            case '*':
                return BigNumber::Product(a, b);
            default:
                return BigNumber::Quotient(a, b);
        }
    }

    // Operands only ever follow the start, an operator or "(", which is where a "-" belongs to
    // the literal.
    Value Factor(int depth) {
        // Bounds the recursion and so the stack: 199 nested parentheses pass, the 200th fails.
        if (depth >= kMaxDepth) {
            Fail("expression nested too deeply");
        }
        SkipSpace();
        if (pos_ >= text_.size()) {
            Fail("expected a number");
        }
        if (text_[pos_] == '(') {
            ++pos_;
            Value inner = Expression(depth + 1);
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ')') {
                Fail("expected ')'");
            }
            ++pos_;
            return inner;
        }
        const size_t start = pos_;
        // In "2 - -3" Expression takes the first '-' and the literal the second. "-(2)" fails,
        // because its '-' has no digits to belong to.
        if (text_[pos_] == '-') {
            ++pos_;
        }
        while (pos_ < text_.size() && IsLiteralChar(text_[pos_])) {
            ++pos_;
        }
        std::string_view literal = text_.substr(start, pos_ - start);
        if (literal.empty() || literal == "-") {
            // The cursor goes back so that the error points at the start of the operand.
            pos_ = start;
            Fail("expected a number");
        }
        if (literal == "float") {
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == '(') {
                return Float();
            }
        }
        return BigNumber::Parse(literal);
    }

    double Float() {
        const size_t open = pos_++;
        const size_t close = text_.find(')', pos_);
        if (close == std::string_view::npos) {
            pos_ = open;
            Fail("expected ')' after float(");
        }
        std::string_view inner = text_.substr(pos_, close - pos_);
        while (!inner.empty() && IsSpace(inner.front())) {
            inner.remove_prefix(1);
        }
        while (!inner.empty() && IsSpace(inner.back())) {
            inner.remove_suffix(1);
        }
        std::string number(inner);
        const std::string& sep = NumberLocale::DecimalSeparator();
        if (sep != ".") {
            if (number.find('.') != std::string::npos) {
                Fail("float uses the separator '" + sep + "'");
            }
            // from_chars knows only '.', so the first separator is replaced: with ',' the text
            // "1,5" becomes "1.5". A second separator stays and fails the check below.
            const size_t at = number.find(sep);
            if (at != std::string::npos) {
                number = number.substr(0, at) + '.' + number.substr(at + sep.size());
            }
        }
        double x = 0;
        const char* begin = number.data();
        const char* end = begin + number.size();
        auto [ptr, ec] = std::from_chars(begin, end, x);
        // ptr != end rejects trailing characters, as in "1.5x". Because this comes first, "out of
        // range" is reported only for a complete number such as "1e999".
        if (number.empty() || ptr != end || ec == std::errc::invalid_argument) {
            Fail("not a float: '" + std::string(inner.substr(0, 40)) + "'");
        }
        if (ec == std::errc::result_out_of_range) {
            Fail("float out of range");
        }
        pos_ = close + 1;
        return x;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

BigNumber Evaluate(std::string_view expression) {
    if (expression.size() > kMaxExpressionLength) {
        throw SyntaxError("expression is too long");
    }
    return Parser(expression).Run();
}

std::string Format(const BigNumber& value, bool exact, int digits) {
    // digits shapes only this first field; the exact fields are read from the value itself.
    std::string text = value.ToString(digits);
    if (exact) {
        text += ' ';
        text += value.Number().UnscaledValue().get_str();
        text += ' ';
        text += std::to_string(value.Number().GetDecimalCount());
        text += ' ';
        text += std::to_string(value.Digits());
    }
    return text;
}

}  // namespace bz::calc
