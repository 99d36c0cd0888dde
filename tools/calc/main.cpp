// balloonzoo-calc: evaluates coin expressions the way the game computes them, one line each.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "calc/Calculator.h"
#include "numbers/NumberLocale.h"

// Expressions are independent: one that fails prints its error, and the rest are still evaluated.
// The exit code is 1 if at least one failed.
int main(int argc, char** argv) {
    CLI::App app{"Evaluates big-number expressions exactly as the game does."};
    bool exact = false;
    int digits = 5;
    std::string separator = ".";
    std::vector<std::string> expressions;
    app.add_flag("--exact", exact,
                 "Also print the unscaled mantissa, its scale and the unit index");
    app.add_option("--digits", digits, "Mantissa characters in the text form")
        ->check(CLI::Range(0, 1'000'000));
    app.add_option("--separator", separator, "Decimal separator of the locale");
    app.add_option("expressions", expressions, "Expressions, e.g. '1.5K * float(1.15)'")
        ->required();
    CLI11_PARSE(app, argc, argv);

    try {
        // Has to come before the first Evaluate, because float(...) reads its text with this
        // separator.
        bz::NumberLocale::SetDecimalSeparator(separator);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
    int status = 0;
    for (const std::string& expression : expressions) {
        try {
            // The text is complete before anything is printed, so a failing expression leaves no
            // partial line on stdout.
            std::cout << bz::calc::Format(bz::calc::Evaluate(expression), exact, digits) << '\n';
        } catch (const std::exception& e) {
            // Pushes out the earlier results first, so that the error appears after them when both
            // streams share a terminal.
            std::cout.flush();
            std::cerr << "error: " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}
