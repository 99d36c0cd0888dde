#include "EditorPanel.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_stdlib.h>

#include <filesystem>
#include <fmt/format.h>
#include <ostream>
#include <spdlog/spdlog.h>

#include "EditorScene.h"
#include "SceneEditor.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/ScreenSize.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/render/Renderer.h"

namespace bz {

namespace {

constexpr float kPanelHeight = 470.0f;
// A font with the Chinese captions; Debian's fonts-wqy-microhei.
constexpr const char* kCaptionFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

void LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    if (!std::filesystem::exists(kCaptionFont)) {
        spdlog::warn("{} missing (apt-get install fonts-wqy-microhei): captions show as '?'",
                     kCaptionFont);
        ImFontConfig cfg;
        cfg.SizePixels = 30.0f;
        io.Fonts->AddFontDefault(&cfg);
        return;
    }
    // Only the glyphs the panel shows: Latin and the captions' characters.
    static ImVector<ImWchar> ranges;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    for (const char* t : {SceneEditor::EditNodeIdle, SceneEditor::EditNodeActive,
                          SceneEditor::PreviewIdle, SceneEditor::PreviewActive,
                          SceneEditor::NoFolder, SceneEditor::NoFile, "预览中上一步保存清空加载"}) {
        builder.AddText(t);
    }
    builder.BuildRanges(&ranges);
    io.Fonts->AddFontFromFileTTF(kCaptionFont, 30.0f, nullptr, ranges.Data);
}

void StyleImGui() {
    ImGui::StyleColorsLight();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 18.0f;
    s.FrameRounding = 12.0f;
    s.GrabRounding = 12.0f;
    s.WindowPadding = ImVec2(24, 20);
    s.FramePadding = ImVec2(18, 12);
    s.ItemSpacing = ImVec2(14, 14);
    s.WindowBorderSize = 0.0f;
    s.Colors[ImGuiCol_WindowBg] = ImVec4(1.0f, 1.0f, 1.0f, 0.94f);
    s.Colors[ImGuiCol_Button] = ImVec4(1.0f, 0.36f, 0.54f, 0.85f);
    s.Colors[ImGuiCol_ButtonHovered] = ImVec4(1.0f, 0.45f, 0.62f, 1.0f);
    s.Colors[ImGuiCol_ButtonActive] = ImVec4(0.90f, 0.28f, 0.46f, 1.0f);
    s.Colors[ImGuiCol_Text] = ImVec4(0.16f, 0.16f, 0.22f, 1.0f);
    s.Colors[ImGuiCol_FrameBg] = ImVec4(0.93f, 0.93f, 0.96f, 1.0f);
}

// A mode button: white text while its mode is on.
bool ModeButton(const char* caption, const char* gloss, bool on) {
    // The id stays the same while the caption changes.
    if (on) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.20f, 0.62f, 0.95f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    }
    const bool pressed = ImGui::Button(fmt::format("{}  ({})###{}", caption, gloss, gloss).c_str());
    if (on) {
        ImGui::PopStyleColor(2);
    }
    return pressed;
}

ImVec2 BoardToScreen(float x, float y) {
    return ImVec2(BalloonBoard::Width * 0.5f + x, BalloonBoard::Height * 0.5f - y);
}

// Guides on the board: the play area the figures fill and the snapshot's square.
void DrawGuides() {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRect(BoardToScreen(BalloonBoard::AreaLeft, BalloonBoard::AreaTop),
                BoardToScreen(BalloonBoard::AreaRight, BalloonBoard::AreaBottom),
                IM_COL32(80, 170, 255, 160), 24.0f, 0, 3.0f);
    const float h = CaptureFrame::HalfSize;
    dl->AddRect(BoardToScreen(CaptureFrame::CentreX - h, CaptureFrame::CentreY + h),
                BoardToScreen(CaptureFrame::CentreX + h, CaptureFrame::CentreY - h),
                IM_COL32(160, 160, 175, 120), 0.0f, 0, 2.0f);
    dl->AddText(ImVec2(BoardToScreen(BalloonBoard::AreaLeft, BalloonBoard::AreaBottom).x + 12,
                       BoardToScreen(0, BalloonBoard::AreaBottom).y + 8),
                IM_COL32(80, 170, 255, 220), "play area");
}

}  // namespace

EditorPanel::EditorPanel(SceneEditor& editor) : editor_(editor) {
    pathText = editor_.LineOrderText();
}

void EditorPanel::Remember(const std::string& label) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    rects_[label] = PanelRect{a.x, a.y, b.x, b.y};
}

std::optional<PanelRect> EditorPanel::Rect(const std::string& label) const {
    for (const auto& [name, rect] : rects_) {
        if (name.rfind(label, 0) == 0) {
            return rect;
        }
    }
    return std::nullopt;
}

void EditorPanel::Draw() {
    DrawGuides();
    ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(BalloonBoard::Width - 40.0f, kPanelHeight), ImGuiCond_Always);
    ImGui::Begin("Balloon level editor", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoCollapse);
    if (ModeButton(editor_.EditNodeCaption(), "edit points",
                   editor_.EditState() == SceneEditState::EditNode)) {
        editor_.EditNode();
    }
    Remember("EditNode");
    ImGui::SameLine();
    if (ModeButton(editor_.PreviewCaption(), "preview",
                   editor_.EditState() == SceneEditState::Preview)) {
        editor_.Preview();
    }
    Remember("Preview");
    ImGui::SameLine();
    if (ImGui::Button("Step back")) {
        editor_.PrevStep();
    }
    Remember("Step back");
    if (ImGui::Button("Save")) {
        editor_.OnLineOrderInputComplete(pathText);
        editor_.Save();
    }
    Remember("Save");
    ImGui::SameLine();
    if (ImGui::Button("Load")) {
        if (editor_.LoadExisting()) {
            pathText = editor_.LineOrderText();
        }
    }
    Remember("Load");
    ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        editor_.ClearNodes();
    }
    Remember("Clear");

    ImGui::PushItemWidth(200.0f);
    ImGui::InputInt("Level", &editor_._Level);
    editor_._Level = std::max(1, editor_._Level);
    ImGui::SameLine();
    ImGui::InputFloat("Radius", &editor_._Radius, 0.1f, 0.5f, "%.2f");
    editor_._Radius = std::clamp(editor_._Radius, 0.1f, 4.0f);
    ImGui::PopItemWidth();
    ImGui::PushItemWidth(620.0f);
    ImGui::InputText("Path", &pathText);
    Remember("Path");
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        editor_.OnLineOrderInputComplete(pathText);
    }
    ImGui::PopItemWidth();
    ImGui::Text("%zu points   path %s   %s", editor_.PointCount(),
                editor_.LineOrderText().c_str(), editor_.LevelFile().filename().string().c_str());

    ImGui::Separator();
    const auto& log = editor_.Log();
    const size_t first = log.size() > 3 ? log.size() - 3 : 0;
    for (size_t i = first; i < log.size(); ++i) {
        ImGui::TextColored(log[i].error ? ImVec4(0.85f, 0.15f, 0.2f, 1.0f)
                                        : ImVec4(0.2f, 0.5f, 0.25f, 1.0f),
                           "%s", log[i].text.c_str());
    }
    ImGui::End();
}

namespace {

// The SDL window back end with the panel drawn over the world and fed its events first.
class PanelBackend final : public IBackend {
public:
    PanelBackend(SdlBackend& sdl, EditorPanel& panel) : sdl_(sdl), panel_(panel) {}

    bool PollEvents(World& world) override {
        SDL_Event e;
        bool keepGoing = true;
        const ImGuiIO& io = ImGui::GetIO();
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                               e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL;
            const bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP ||
                              e.type == SDL_TEXTINPUT;
            // A press that started on the panel stays the panel's; one that started on the
            // board stays the board's until it is released, wherever that happens.
            if (mouse && !boardHasMouse_ && io.WantCaptureMouse) {
                continue;
            }
            if (keys && io.WantCaptureKeyboard) {
                continue;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                boardHasMouse_ = true;
            } else if (e.type == SDL_MOUSEBUTTONUP) {
                boardHasMouse_ = false;
            }
            keepGoing = sdl_.Handle(world, e) && keepGoing;
        }
        return keepGoing;
    }

    void Present(World& world) override {
        Renderer* r = sdl_.GetRenderer();
        if (!r) {
            return;
        }
        r->DrawFrame(world);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The panel works in the board's logical pixels; SDL scales them into the window.
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(BalloonBoard::Width, BalloonBoard::Height);
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        float lx = 0.0f, ly = 0.0f;
        SDL_RenderWindowToLogical(r->Sdl(), mx, my, &lx, &ly);
        io.MousePos = ImVec2(lx, ly);
        ImGui::NewFrame();
        panel_.Draw();
        ImGui::Render();
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(r->Sdl());
    }

private:
    SdlBackend& sdl_;
    EditorPanel& panel_;
    bool boardHasMouse_ = false;
};

}  // namespace

int RunEditorWindow(const std::filesystem::path& assetsDir, int level) {
    World world;
    EngineClock clock(EngineClock::Mode::Real, &world);
    SdlBackend sdl;
    SdlWindowOptions options;
    options.title = "Balloon level editor";
    options.windowSize = {630, 1120};
    options.drawAtWindowPixels = false;  // the panel is drawn over the frame, in its pixels
    if (!sdl.Open(world, options)) {
        return 1;
    }
    SceneEditor& editor = BuildEditorScene(world, assetsDir, sdl.GetRenderer());
    editor._Level = level;
    if (std::filesystem::exists(editor.LevelFile())) {
        editor.LoadExisting();
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    StyleImGui();
    LoadFonts();
    ImGui_ImplSDL2_InitForSDLRenderer(sdl.Window());
    ImGui_ImplSDLRenderer_Init(sdl.GetRenderer()->Sdl());
    {
        EditorPanel panel(editor);
        PanelBackend backend(sdl, panel);
        Loop loop(world, &clock);
        loop.Run(backend);
    }
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return 0;
}

HeadlessPanel::HeadlessPanel(World& world, SceneEditor& editor, HeadlessRenderer& renderer)
    : world_(world), renderer_(renderer), panel_(editor) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(BalloonBoard::Width, BalloonBoard::Height);
    // No platform back end here: keys are indexed by their ImGuiKey value.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeyMap[k] = k;
    }
    StyleImGui();
    LoadFonts();
    ImGui_ImplSDLRenderer_Init(renderer_.GetRenderer().Sdl());
    Frame();  // lays the panel out
}

HeadlessPanel::~HeadlessPanel() {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext();
}

void HeadlessPanel::Frame() {
    world_.Step(1.0f / 60.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    panel_.Draw();
    ImGui::Render();
    renderer_.Draw(world_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

bool HeadlessPanel::Click(const std::string& label) {
    const std::optional<PanelRect> r = panel_.Rect(label);
    if (!r) {
        return false;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((r->x0 + r->x1) * 0.5f, (r->y0 + r->y1) * 0.5f);
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    Frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    Frame();
    return true;
}

bool HeadlessPanel::TypePath(const std::string& text) {
    if (!Click("Path")) {
        return false;
    }
    ImGuiIO& io = ImGui::GetIO();
    // Select all and type over it, then Enter ends the edit.
    io.KeyCtrl = true;
    io.KeysDown[io.KeyMap[ImGuiKey_A]] = true;
    Frame();
    io.KeysDown[io.KeyMap[ImGuiKey_A]] = false;
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(text.c_str());
    Frame();
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
    Frame();
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
    Frame();
    return true;
}

bool HeadlessPanel::Screenshot(const std::string& file) {
    Frame();
    return SavePng(renderer_.Surface(), file);
}

int PanelScreenshot(const std::filesystem::path& assetsDir, int level, const std::string& file,
                    std::ostream& err) {
    World world;
    HeadlessRenderer renderer(kLogicalScreenSize);
    if (!renderer.Ok()) {
        err << "error: no software renderer\n";
        return 1;
    }
    SceneEditor& editor = BuildEditorScene(world, assetsDir, &renderer.GetRenderer());
    editor._Level = level;
    editor.LoadExisting();
    editor.Preview();
    HeadlessPanel panel(world, editor, renderer);
    if (!panel.Screenshot(file)) {
        err << "error: could not write " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace bz
