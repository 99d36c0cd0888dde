// Text-command driver of a running world: scenario files or standard input, one answer line
// per command, "error: ..." on the error stream.
#pragma once

#include <cstddef>
#include <functional>
#include <glm/vec2.hpp>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

class World;
class Node;
class Loop;
class EngineClock;
class HeadlessBackend;

// What one command may ask: a broken or hostile scenario gets an error line, never a crash,
// a hang of days or all the memory.
struct DriverLimits final {
    static constexpr size_t MaxLineBytes = 64 * 1024;
    static constexpr size_t MaxArguments = 64;
    static constexpr float MaxWaitSeconds = 24.0f * 3600.0f;
    static constexpr float MaxGestureSeconds = 600.0f;
    // A century either way.
    static constexpr float MaxClockSeconds = 100.0f * 366.0f * 24.0f * 3600.0f;
    // Screen coordinates and pinch scales; far off screen is still allowed.
    static constexpr float MaxCoordinate = 1.0e6f;
};

struct DriverOptions final {
    float frameSeconds = 1.0f / 60.0f;
    bool realSpeed = false;  // sleep so that waits take their real time
};

class Driver final {
public:
    // A handler reads its arguments and writes its answer line (without newline) to `answer`;
    // it returns false with the reason in `answer` on failure.
    using Handler = std::function<bool(const std::vector<std::string>& args, std::string& answer)>;

    Driver(World& world, HeadlessBackend& backend, Loop& loop, EngineClock* clock,
           DriverOptions options = {});

    // Adds or replaces a command (the shell adds state, windows, ...).
    void Register(std::string name, std::string usage, Handler handler);
    bool Has(std::string_view name) const;

    // Resolves a PATH of press / tap-node / drag-node; the default looks nodes up by path
    // from the world's roots. The shell replaces it with window ids and bound fields.
    void SetPathResolver(std::function<Node*(std::string_view path, std::string& error)> r) {
        resolver_ = std::move(r);
    }
    Node* ResolvePath(std::string_view path, std::string& error) const;

    // Runs one line. Answers go to out, errors to err. Blank lines and "#" comments are skipped.
    // Returns false when the command failed.
    bool RunLine(std::string_view line, std::ostream& out, std::ostream& err);
    // Runs until end of input or quit; returns the number of failed commands.
    int Run(std::istream& in, std::ostream& out, std::ostream& err);
    // A scenario file, or standard input for "-". An unreadable file is one failure.
    int RunFile(const std::string& path, std::ostream& out, std::ostream& err);
    bool Quit() const { return quit_; }

    // Frame stepping used by the commands (exposed for shell commands).
    void StepFrames(int frames);
    void StepSeconds(float seconds);
    // Where tap-node and drag-node touch a node, in top-left coordinates. The default is the
    // centre of its rect (UI nodes) or its position (nodes in screen space); the render side
    // replaces it to project scene objects through their camera.
    void SetScreenPointResolver(std::function<bool(const Node&, glm::vec2& topLeft)> r) {
        screenPoint_ = std::move(r);
    }
    bool ScreenPoint(const Node& node, glm::vec2& topLeft) const;
    static glm::vec2 ScreenCenterTopLeft(const Node& node);

private:
    struct Command {
        std::string usage;
        Handler handler;
    };
    using Args = std::vector<std::string>;
    // The built-in commands, one each.
    bool WaitCommand(const Args& args, std::string& answer);
    bool TapCommand(const Args& args, std::string& answer);
    bool DragCommand(const Args& args, std::string& answer);
    bool PinchCommand(const Args& args, std::string& answer);
    bool AdvanceClockCommand(const Args& args, std::string& answer);
    bool QuitCommand(const Args& args, std::string& answer);
    bool PressCommand(const Args& args, std::string& answer);
    bool TapNodeCommand(const Args& args, std::string& answer);
    bool DragNodeCommand(const Args& args, std::string& answer);
    bool ScreenshotCommand(const Args& args, std::string& answer);
    bool HelpCommand(const Args& args, std::string& answer);
    void RegisterBuiltins();
    void Drag(glm::vec2 from, glm::vec2 to, float seconds);

    World& world_;
    HeadlessBackend& backend_;
    Loop& loop_;
    EngineClock* clock_;
    DriverOptions options_;
    std::map<std::string, Command, std::less<>> commands_;
    std::function<Node*(std::string_view, std::string&)> resolver_;
    std::function<bool(const Node&, glm::vec2&)> screenPoint_;
    bool quit_ = false;
};

// Splits a command line at blanks; "double quoted" arguments keep their blanks.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace bz
