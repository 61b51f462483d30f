/*
 * Fills two built-in script templates with one shared event name, so that the announcement sent
 * out under that name in the first script is the one the second handles; only the second is given
 * the token as well.
 */
#include "shell/core/print_scripts.h"

#include "bridge/template.h"
#include "shell_core_scripts.h"

namespace shell {

namespace {
constexpr std::string_view kAnnouncementEvent = "brenvo-print-request";
}

std::string printRequestScript()
{
    return bridge::fillBuiltInTemplate(scripts::print_request, { bridge::templateFill("event", kAnnouncementEvent) });
}

std::string printAnnouncementScript(std::string_view token)
{
    return bridge::fillBuiltInTemplate(scripts::print_announcement, {
                                                                        bridge::templateFill("event", kAnnouncementEvent),
                                                                        bridge::templateFill("token", token),
                                                                    });
}

} // namespace shell
