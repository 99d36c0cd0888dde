/*
 * Plays text commands against a running world as finger input, clock jumps, clicks and frame
 * steps. A line goes from Run to RunLine, which splits it, looks its first word up in commands_
 * and calls that handler; the handler checks its arguments, acts, and leaves one answer for out or
 * err. Frames advance only through StepFrames, which the gestures call after each stage of a touch
 * so that the world sees it. Node gestures find their target with ResolvePath and their touch
 * point with ScreenPoint, both replaceable from outside.
 */
#include "engine/driver/Driver.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <thread>

#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"

namespace bz {

// A quote counts only at the start of an argument and has no escape: press "Main Menu/Play" gives
// two parts, while a"b c" splits at the blank. An empty pair of quotes yields an empty argument.
// Carriage returns are blanks, so Windows line ends do no harm.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // Only trailing blanks were left, and line[i] below would read past the end.
        if (i >= line.size()) {
            break;
        }
        std::string part;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                part += line[i++];
            }
            ++i;  // closing quote (or end)
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                part += line[i++];
            }
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

namespace {

// The whole text must be one finite number: 1.5 passes, while 1.5x, an empty string, inf and nan
// fail. The locale plays no part in from_chars.
bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Reads the numeric arguments from `first` on, each within [-limit, limit]; false with the
// reason in `answer`.
bool Numbers(const std::vector<std::string>& args, size_t first, size_t count, float* out,
             std::string& answer, float limit = DriverLimits::MaxCoordinate) {
    if (args.size() < first + count) {
        answer = "expected " + std::to_string(count) + " number(s)";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!ParseFloat(args[first + i], out[i])) {
            answer = "not a number: " + args[first + i];
            return false;
        }
        if (std::fabs(out[i]) > limit) {
            answer = "out of range: " + args[first + i] + " (at most " +
                     std::to_string(static_cast<long long>(limit)) + ")";
            return false;
        }
    }
    return true;
}

// Gesture durations: within what StepFrames can count.
bool Seconds(const std::string& text, float& out, float limit, std::string& answer) {
    if (!ParseFloat(text, out)) {
        answer = "not a number: " + text;
        return false;
    }
    // At the default frame time the longest wait, 86400 s, is about 5.18 million frames, which an
    // int holds easily.
    if (out < 0.0f || out > limit) {
        answer = "SECONDS must be between 0 and " + std::to_string(static_cast<long long>(limit));
        return false;
    }
    return true;
}

// One line of at most maxBytes; the rest of a longer line is read and dropped, so memory
// stays bounded whatever the input. False at the end of the input.
bool ReadBoundedLine(std::istream& in, std::string& line, size_t maxBytes, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Tells an unfinished last line from the end of the input: text without a final newline still
    // counts as a line, and only a read that gets no character returns false.
    bool any = false;
    char c = 0;
    while (in.get(c)) {
        any = true;
        if (c == '\n') {
            return true;
        }
        if (line.size() < maxBytes) {
            line += c;
        } else {
            tooLong = true;
        }
    }
    return any;
}

}  // namespace

// The lambdas made here and in RegisterBuiltins hold this, so the driver must stay at its address.
// World, backend and loop are kept by reference and must outlive it; clock may be null, and then
// advance-clock fails.
Driver::Driver(World& world, HeadlessBackend& backend, Loop& loop, EngineClock* clock,
               DriverOptions options)
    : world_(world), backend_(backend), loop_(loop), clock_(clock), options_(options) {
    resolver_ = [this](std::string_view path, std::string& error) -> Node* {
        Node* node = world_.Find(path);
        // A bare name gets a second search with FindDeep; a path with a slash has to be found by
        // Find alone.
        if (!node && path.find('/') == std::string_view::npos) {
            node = world_.FindDeep(path);
        }
        if (!node) {
            error = "no node at " + std::string(path);
        }
        return node;
    };
    RegisterBuiltins();
}

// An existing name is overwritten, usage included. The constructor registers the built-in commands
// first, so later calls can replace them.
void Driver::Register(std::string name, std::string usage, Handler handler) {
    commands_[std::move(name)] = Command{std::move(usage), std::move(handler)};
}

bool Driver::Has(std::string_view name) const {
    return commands_.find(name) != commands_.end();
}

// Whatever resolver is installed, a node that is being destroyed or is inactive in its hierarchy
// is refused here. The default message is used only when the resolver left error empty, so callers
// should pass it in empty.
Node* Driver::ResolvePath(std::string_view path, std::string& error) const {
    Node* node = resolver_ ? resolver_(path, error) : nullptr;
    if (node && (node->IsDestroying() || !node->ActiveInHierarchy())) {
        error = "not active: " + std::string(path);
        return nullptr;
    }
    if (!node && error.empty()) {
        error = "no node at " + std::string(path);
    }
    return node;
}

// Checks for quit before each frame, so even a long wait ends soon after the request.
void Driver::StepFrames(int frames) {
    using Steady = std::chrono::steady_clock;
    for (int i = 0; i < frames && !world_.QuitRequested(); ++i) {
        const auto start = Steady::now();
        loop_.StepFrame(&backend_, options_.frameSeconds);
        // The sleep runs from the start of the frame, so the work of the frame counts towards it
        // and a slow frame gets no sleep.
        if (options_.realSpeed) {
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double>(options_.frameSeconds)));
        }
    }
}

void Driver::StepSeconds(float seconds) {
    // Rounds to the nearest whole frame: at 60 frames a second, 0.04 s is 2.4 frames and steps 2,
    // while 0.005 s steps none.
    const int frames = static_cast<int>(std::lround(seconds / options_.frameSeconds));
    StepFrames(std::max(0, frames));
}

glm::vec2 Driver::ScreenCenterTopLeft(const Node& node) {
    const glm::vec2 screen =
        node.HasRect() ? node.WorldRect().Center() : glm::vec2(node.Position());
    return TopLeftFromScreen(screen, node.GetWorld().ScreenSize());
}

// Only an installed resolver can answer false; the default gives a point for every node, even one
// outside the screen.
bool Driver::ScreenPoint(const Node& node, glm::vec2& topLeft) const {
    if (screenPoint_) {
        return screenPoint_(node, topLeft);
    }
    topLeft = ScreenCenterTopLeft(node);
    return true;
}

// The finger rests at from for one frame, and the release gets a frame of its own. At 60 frames a
// second, 0.05 s makes 3 moves: from x 0 to 60 the finger goes to 20, 40 and 60.
void Driver::Drag(glm::vec2 from, glm::vec2 to, float seconds) {
    backend_.FingerDown(0, from);
    StepFrames(1);
    // At least one step, so a drag of zero seconds still reaches the target before the finger
    // lifts and t never divides by zero.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds / options_.frameSeconds)));
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        backend_.FingerMove(0, from + (to - from) * t);
        StepFrames(1);
    }
    backend_.FingerUp(0, to);
    StepFrames(1);
}

// --- built-in commands -------------------------------------------------------------------

// wait SECONDS
bool Driver::WaitCommand(const Args& args, std::string& answer) {
    float s = 0;
    if (args.size() < 2) {
        answer = "expected SECONDS";
        return false;
    }
    if (!Seconds(args[1], s, DriverLimits::MaxWaitSeconds, answer)) {
        return false;
    }
    StepSeconds(s);
    answer = "ok";
    return true;
}

// tap X Y
bool Driver::TapCommand(const Args& args, std::string& answer) {
    float p[2];
    if (!Numbers(args, 1, 2, p, answer)) {
        return false;
    }
    // The frame between down and up is what makes the press visible; without it the touch would be
    // over before any frame ran.
    backend_.FingerDown(0, {p[0], p[1]});
    StepFrames(1);
    backend_.FingerUp(0, {p[0], p[1]});
    StepFrames(1);
    answer = "ok";
    return true;
}

// drag X1 Y1 X2 Y2 SECONDS
bool Driver::DragCommand(const Args& args, std::string& answer) {
    float v[5];
    if (!Numbers(args, 1, 4, v, answer)) {
        return false;
    }
    // SECONDS has its own limit and may not be negative, so Numbers does not read it. All checks
    // come before the first finger event, so a refused drag leaves no finger down.
    if (args.size() < 6) {
        answer = "expected SECONDS";
        return false;
    }
    if (!Seconds(args[5], v[4], DriverLimits::MaxGestureSeconds, answer)) {
        return false;
    }
    Drag({v[0], v[1]}, {v[2], v[3]}, v[4]);
    answer = "ok";
    return true;
}

// pinch X Y SCALE SECONDS [DEGREES]
bool Driver::PinchCommand(const Args& args, std::string& answer) {
    float v[4];
    if (!Numbers(args, 1, 3, v, answer)) {
        return false;
    }
    if (args.size() < 5) {
        answer = "expected SECONDS";
        return false;
    }
    if (!Seconds(args[4], v[3], DriverLimits::MaxGestureSeconds, answer)) {
        return false;
    }
    float degrees = 0.0f;
    if (args.size() > 5 && !Numbers(args, 5, 1, &degrees, answer)) {
        return false;
    }
    if (v[2] <= 0.0f) {
        answer = "pinch: SCALE must be positive";
        return false;
    }
    // Two fingers on a line through the centre, spreading by SCALE and turning.
    const glm::vec2 c(v[0], v[1]);
    // Starting distance of each finger from the centre: SCALE 2 takes it from 150 to 300, passing
    // 225 halfway.
    const float r0 = 150.0f;
    auto at = [&](float t, float sign) {
        const float r = r0 * (1.0f + (v[2] - 1.0f) * t);
        // Top-left coordinates have y down; counter-clockwise on screen is
        // negative here.
        const float a = -glm::radians(degrees) * t;
        // sign, 1 or -1, puts the fingers on opposite sides of the centre. For 90 degrees the
        // first one travels from the right of the centre to above it.
        return c + sign * r * glm::vec2(std::cos(a), std::sin(a));
    };
    backend_.FingerDown(0, at(0, 1));
    backend_.FingerDown(1, at(0, -1));
    StepFrames(1);
    const int steps = std::max(1, static_cast<int>(std::lround(v[3] / options_.frameSeconds)));
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // Both fingers move before the frame steps, so no frame sees one moved without the other.
        backend_.FingerMove(0, at(t, 1));
        backend_.FingerMove(1, at(t, -1));
        StepFrames(1);
    }
    backend_.FingerUp(0, at(1, 1));
    backend_.FingerUp(1, at(1, -1));
    StepFrames(1);
    answer = "ok";
    return true;
}

// advance-clock SECONDS
bool Driver::AdvanceClockCommand(const Args& args, std::string& answer) {
    float s = 0;
    if (!Numbers(args, 1, 1, &s, answer, DriverLimits::MaxClockSeconds)) {
        return false;
    }
    if (!clock_) {
        answer = "advance-clock: no engine clock installed";
        return false;
    }
    clock_->AdvanceWallClock(s);
    answer = "ok";
    return true;
}

// quit
bool Driver::QuitCommand(const Args&, std::string& answer) {
    // Both are needed: quit_ ends the loop in Run, and the request to the world stops StepFrames.
    // RunLine still prints the answer.
    quit_ = true;
    world_.RequestQuit();
    answer = "ok";
    return true;
}

// press PATH
bool Driver::PressCommand(const Args& args, std::string& answer) {
    if (args.size() < 2) {
        answer = "press: expected a PATH";
        return false;
    }
    Node* node = ResolvePath(args[1], answer);
    if (!node) {
        return false;
    }
    // A Button is clicked directly, without finger events, so its place on the screen plays no
    // part; tap-node goes through touch input instead.
    Button* button = node->GetComponent<Button>();
    if (button) {
        if (!button->IsInteractable()) {
            answer = "press: not interactable: " + args[1];
            return false;
        }
        button->Click();
    } else {
        // Any click listener on the node, as a click would reach it.
        PointerEventData data;
        data.position = ScreenFromTopLeft(ScreenCenterTopLeft(*node), world_.ScreenSize());
        data.pointerPress = node;
        bool any = false;
        for (const auto& c : node->Components()) {
            if (auto* h = dynamic_cast<IPointerClickHandler*>(c.get());
                h && c->IsActiveAndEnabled()) {
                h->OnPointerClick(data);
                any = true;
                // Only the first handler is called. Leaving at once also matters because the click
                // may have changed the list being walked.
                break;
            }
        }
        if (!any) {
            answer = "press: no button at " + args[1];
            return false;
        }
    }
    StepFrames(1);
    answer = "ok";
    return true;
}

// tap-node PATH
bool Driver::TapNodeCommand(const Args& args, std::string& answer) {
    if (args.size() < 2) {
        answer = "tap-node: expected a PATH";
        return false;
    }
    Node* node = ResolvePath(args[1], answer);
    if (!node) {
        return false;
    }
    // The point is taken once, so the finger lifts where it came down even if the node moves in
    // between.
    glm::vec2 p;
    if (!ScreenPoint(*node, p)) {
        answer = "tap-node: not on screen: " + args[1];
        return false;
    }
    backend_.FingerDown(0, p);
    StepFrames(1);
    backend_.FingerUp(0, p);
    StepFrames(1);
    answer = "ok";
    return true;
}

// drag-node FROM TO SECONDS
bool Driver::DragNodeCommand(const Args& args, std::string& answer) {
    if (args.size() < 4) {
        answer = "drag-node: expected FROM TO SECONDS";
        return false;
    }
    float s = 0;
    if (!Seconds(args[3], s, DriverLimits::MaxGestureSeconds, answer)) {
        return false;
    }
    Node* from = ResolvePath(args[1], answer);
    if (!from) {
        return false;
    }
    Node* to = ResolvePath(args[2], answer);
    if (!to) {
        return false;
    }
    glm::vec2 a;
    glm::vec2 b;
    // Both points are fixed before the finger goes down, so a target that moves during the drag is
    // not followed.
    if (!ScreenPoint(*from, a) || !ScreenPoint(*to, b)) {
        answer = "drag-node: not on screen";
        return false;
    }
    Drag(a, b, s);
    answer = "ok";
    return true;
}

// screenshot FILE
bool Driver::ScreenshotCommand(const Args&, std::string& answer) {
    // Keeps the command listed in help but fails each call, until another handler is registered
    // under the name.
    answer = "screenshot: this build has no renderer";
    return false;
}

// help
bool Driver::HelpCommand(const Args&, std::string& answer) {
    answer.clear();
    for (const auto& [name, command] : commands_) {
        answer += (answer.empty() ? "" : "; ") + command.usage;
    }
    return true;
}

void Driver::RegisterBuiltins() {
    struct Builtin {
        const char* name;
        const char* usage;
        bool (Driver::*run)(const Args&, std::string&);
    };
    static constexpr Builtin kBuiltins[] = {
        {"wait", "wait SECONDS", &Driver::WaitCommand},
        {"tap", "tap X Y", &Driver::TapCommand},
        {"drag", "drag X1 Y1 X2 Y2 SECONDS", &Driver::DragCommand},
        {"pinch", "pinch X Y SCALE SECONDS [DEGREES]", &Driver::PinchCommand},
        {"advance-clock", "advance-clock SECONDS", &Driver::AdvanceClockCommand},
        {"quit", "quit", &Driver::QuitCommand},
        {"press", "press PATH", &Driver::PressCommand},
        {"tap-node", "tap-node PATH", &Driver::TapNodeCommand},
        {"drag-node", "drag-node FROM TO SECONDS", &Driver::DragNodeCommand},
        {"screenshot", "screenshot FILE", &Driver::ScreenshotCommand},
        {"help", "help", &Driver::HelpCommand},
    };
    for (const Builtin& builtin : kBuiltins) {
        Register(builtin.name, builtin.usage,
                 [this, run = builtin.run](const Args& args, std::string& answer) {
                     return (this->*run)(args, answer);
                 });
    }
}

bool Driver::RunLine(std::string_view line, std::ostream& out, std::ostream& err) {
    // Run already skips longer lines; this covers callers that pass a line directly.
    if (line.size() > DriverLimits::MaxLineBytes) {
        err << "error: a line of " << line.size() << " bytes is longer than the limit of "
            << DriverLimits::MaxLineBytes << '\n'
            << std::flush;
        return false;
    }
    const auto args = SplitCommandLine(line);
    if (args.empty() || args[0].starts_with("#")) {
        return true;
    }
    if (args.size() > DriverLimits::MaxArguments) {
        err << "error: " << args[0] << ": " << args.size() << " arguments, more than "
            << DriverLimits::MaxArguments << '\n'
            << std::flush;
        return false;
    }
    auto it = commands_.find(args[0]);
    if (it == commands_.end()) {
        err << "error: unknown command: " << args[0] << '\n' << std::flush;
        return false;
    }
    std::string answer;
    bool ok = false;
    // An exception becomes the error answer and ok stays false, so one failing command does not
    // end the scenario.
    try {
        ok = it->second.handler(args, answer);
    } catch (const std::exception& e) {
        answer = args[0] + ": " + e.what();
    }
    if (ok) {
        out << answer << '\n' << std::flush;
        return true;
    }
    // Adds the command name unless the handler did: a bare wait gives "error: wait: expected
    // SECONDS", while "press: no button at A" stays as it is.
    if (answer.rfind(args[0] + ":", 0) != 0) {
        answer = args[0] + ": " + answer;
    }
    err << "error: " << answer << '\n' << std::flush;
    return false;
}

// quit_ is tested before reading, so nothing after a quit command is taken from the input. After a
// failed command the next line still runs.
int Driver::Run(std::istream& in, std::ostream& out, std::ostream& err) {
    int failures = 0;
    std::string line;
    bool tooLong = false;
    while (!quit_ && ReadBoundedLine(in, line, DriverLimits::MaxLineBytes, tooLong)) {
        if (tooLong) {
            err << "error: a line is longer than the limit of " << DriverLimits::MaxLineBytes
                << " bytes; skipped\n"
                << std::flush;
            ++failures;
            // The shortened text is not run, since a cut command could mean something else.
            continue;
        }
        if (!RunLine(line, out, err)) {
            ++failures;
        }
    }
    return failures;
}

int Driver::RunFile(const std::string& path, std::ostream& out, std::ostream& err) {
    if (path == "-") {
        return Run(std::cin, out, err);
    }
    std::ifstream in(path);
    if (!in) {
        err << "error: cannot read scenario " << path << '\n' << std::flush;
        return 1;
    }
    return Run(in, out, err);
}

}  // namespace bz
