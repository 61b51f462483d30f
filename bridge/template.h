#pragma once
// Filling of the page-side script templates.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace bridge {

struct Fill {
    std::string placeholder; // the whole token, e.g. "__TEMPLATE_os_name__"
    std::string text;        // what replaces every occurrence
};

/// A "__TEMPLATE_<name>__" fill: the value as a JS value.
Fill templateFill(std::string_view name, const nlohmann::json& value);
/// A "__RAW_<name>__" fill: script text inserted unchanged.
Fill rawFill(std::string_view name, std::string text);

struct TemplateError {
    std::string message;
};

/// Replaces the fills in order. Fails when the template holds a placeholder that no fill names,
/// or a fill names a placeholder that the template lacks.
std::variant<std::string, TemplateError> fillTemplate(std::string_view source, std::span<const Fill> fills);

/// For the program's own templates, fixed at build time: a fill that fails is a broken build, not a run-time
/// error, so it prints the problem and aborts.
std::string fillBuiltInTemplate(std::string_view source, std::initializer_list<Fill> fills);

} // namespace bridge
