#pragma once
// The compiled-in configuration record: the program reads no option and no file.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace config {

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct LogicalSize {
    double width = 0, height = 0;
};

enum class Theme { Light,
    Dark };
enum class TitleBarStyle { Visible,
    Transparent,
    Overlay };
enum class ScrollBarStyle { Default,
    FluentOverlay };

// Where a web view's content comes from.
struct WebviewUrl {
    enum class Kind { External,
        App,
        CustomProtocol };
    Kind kind = Kind::App;
    std::string value = "index.html";
};

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Rgba> color;
};

struct PreventOverflow {
    std::optional<LogicalSize> margin; // absent: on, without a margin
};

// One window definition; every member's initializer is the default that holds when a definition omits the key.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    WebviewUrl url;
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800.0;
    double height = 600.0;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<PreventOverflow> preventOverflow;
    bool resizable = true;
    bool closable = true;
    std::string title = "Quarn App";
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool incognito = false;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool useHttpsScheme = false;
    std::optional<Rgba> backgroundColor;
    bool javascriptDisabled = false;
    std::optional<std::string> dataDirectory;

    // Accepted in a definition, with their defaults, and of no effect in this program: nothing here reads them
    // (other platforms' window and web-view features, or ones that this window leaves to the desktop).
    bool maximizable = true;
    bool minimizable = true;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
    std::optional<std::array<double, 2>> trafficLightPosition;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<WindowEffects> windowEffects;
    std::optional<std::string> parent;
    bool browserExtensionsEnabled = false;
    std::optional<bool> devtools;
    std::optional<std::string> backgroundThrottling;
    bool allowLinkPreview = true;
    bool disableInputAccessoryView = false;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
    bool generalAutofillEnabled = true;
};

enum class IpcPattern { Brownfield };

// Extra headers for served front-end files, each sent only when set.
struct SecurityHeaders {
    std::optional<std::string> accessControlAllowCredentials;
    std::optional<std::string> accessControlAllowHeaders;
    std::optional<std::string> accessControlAllowMethods;
    std::optional<std::string> accessControlExposeHeaders;
    std::optional<std::string> accessControlMaxAge;
    std::optional<std::string> crossOriginEmbedderPolicy;
    std::optional<std::string> crossOriginOpenerPolicy;
    std::optional<std::string> crossOriginResourcePolicy;
    std::optional<std::string> permissionPolicy;
    std::optional<std::string> serviceWorkerAllowed;
    std::optional<std::string> timingAllowOrigin;
    std::optional<std::string> xContentTypeOptions;
    std::optional<std::string> quarnCustomHeader;
};

struct SecuritySettings {
    std::optional<std::string> csp;
    bool freezePrototype = false;
    IpcPattern pattern = IpcPattern::Brownfield;
    std::optional<SecurityHeaders> headers;

    // Accepted, and of no effect in this program: there is no development server, the grants are the permission
    // manifest's (config/permission_manifest.h), and no asset protocol is registered.
    std::optional<std::string> devCsp;
    std::vector<std::string> capabilities;
    bool assetProtocolEnabled = false;
    std::vector<std::string> assetProtocolScope;
};

// Absent, a URL, a directory or a list of files.
struct FrontendDist {
    enum class Kind { Absent,
        Url,
        Directory,
        Files };
    Kind kind = Kind::Absent;
    std::vector<std::string> values;
};

struct BundleSettings {
    std::vector<std::string> icon;
    std::string rpmRelease = "1";
};

struct AppConfig {
    std::string identifier;
    std::vector<WindowConfig> windows;
    FrontendDist frontendDist;
    SecuritySettings security;
    std::map<std::string, nlohmann::json> plugins;

    // Accepted, and of no effect in the running program: the flags stay off, the texts are the package
    // information's too, and the bundle settings are the packaging step's.
    std::optional<std::string> productName;
    std::optional<std::string> version;
    std::optional<std::string> mainBinaryName;
    std::optional<std::string> devUrl;
    bool withGlobalApi = false;
    bool gtkApplicationId = false;
    bool macOSPrivateApi = false;
    bool hasTrayIcon = false;
    BundleSettings bundle;
};

struct PackageInfo {
    std::string name;
    struct Version {
        unsigned major = 0, minor = 0, patch = 0;
    } version;
    std::string description;

    // Accepted, and read by nothing in the running program: the package's own files carry them.
    std::string authors;
    std::string packageName;
};

/// The URI schemes the program serves itself: its own files, and the invoke protocol's custom-scheme transport.
inline constexpr std::string_view kAssetScheme = "quarn";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::array<std::string_view, 2> kRegisteredSchemes { kAssetScheme, kIpcScheme };

/// The program's identifier: names its data store and its state directory, which the program needs before the
/// configuration record is built.
inline constexpr std::string_view kIdentifier = "com.brenvo.desktop";

/// The root of the program's own files on its scheme.
inline constexpr std::string_view kProtocolBaseUrl = "quarn://localhost";

/// The main window's definition; its URL is the hosted web application.
WindowConfig mainWindowConfig();
AppConfig buildAppConfig();
PackageInfo packageInfo();

/// The front-end location: the distribution's URL when it is one, else the program's scheme root.
std::string frontendLocation(const AppConfig&);

} // namespace config
