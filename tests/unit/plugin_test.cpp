/*
 * Registers recording plugins and checks that the registry initialises them in order of
 * registration, hands each its own section and stops at the first failure.
 */
#include "bridge/plugin.h"

#include <gtest/gtest.h>

namespace {

// Keeps only a reference to the log, so the log must outlive the registry that owns the plugins.
class Recorder final : public bridge::Plugin {
public:
    Recorder(std::string name, std::vector<std::string>& log, std::optional<std::string> failure = std::nullopt)
        : m_name(std::move(name))
        , m_log(log)
        , m_failure(std::move(failure))
    {
    }
    std::string_view name() const override { return m_name; }
    std::optional<std::string> initialize(const nlohmann::json& section) override
    {
        m_log.push_back(m_name + ":" + section.dump());
        // An empty optional means success; a text is the failure that the registry wraps with the
        // plugin's name.
        return m_failure;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::optional<std::string> m_failure;
};

TEST(PluginRegistry, InitialisesInOrderWithTheirSectionsAndStopsAtTheFirstFailure)
{
    std::vector<std::string> log;
    bridge::PluginRegistry registry;
    registry.add(std::make_unique<Recorder>("a", log));
    registry.add(std::make_unique<Recorder>("b", log, "disk on fire"));
    registry.add(std::make_unique<Recorder>("c", log));
    auto error = registry.initializeAll({ { "b", nlohmann::json { { "k", 1 } } } });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "failed to initialize plugin `b`: disk on fire");
    // Plugin a has no section and receives JSON null; c never appears because b failed before it.
    EXPECT_EQ(log, (std::vector<std::string> { "a:null", "b:{\"k\":1}" }));
}

} // namespace
