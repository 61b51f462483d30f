#pragma once
// What a window tells the program: its geometry, focus, close and drag events, in physical pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "config/app_config.h"

namespace shell {

struct WindowEvent {
    enum class Kind { Resized,
        Moved,
        CloseRequested,
        Destroyed,
        Focused,
        ThemeChanged,
        DragDrop };
    enum class DragKind { Enter,
        Over,
        Drop,
        Leave };
    Kind kind = Kind::Resized;
    std::uint32_t width = 0, height = 0; // Resized, physical
    std::int32_t x = 0, y = 0;           // Moved, physical
    bool focused = false;                // Focused
    config::Theme theme = config::Theme::Light;
    DragKind drag = DragKind::Enter;
    std::vector<std::string> paths; // DragDrop enter/drop
    double dragX = 0, dragY = 0;    // DragDrop position, web view widget coordinates

    static WindowEvent of(Kind kind)
    {
        WindowEvent event;
        event.kind = kind;
        return event;
    }
    static WindowEvent focus(bool focused)
    {
        WindowEvent event = of(Kind::Focused);
        event.focused = focused;
        return event;
    }
    static WindowEvent dragDrop(DragKind drag, double x = 0, double y = 0, std::vector<std::string> paths = {})
    {
        WindowEvent event = of(Kind::DragDrop);
        event.drag = drag;
        event.dragX = x;
        event.dragY = y;
        event.paths = std::move(paths);
        return event;
    }
};

} // namespace shell
