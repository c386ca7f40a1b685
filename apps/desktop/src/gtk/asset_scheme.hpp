// asset_scheme.hpp - serves the embedded page on the application's own scheme.
//
// The scheme is registered as secure (the page is a secure context) and as CORS-enabled, so that
// module scripts load from it. Requests for another host of the scheme are refused.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets/embedded_assets.hpp"

namespace shell::gtk {

/// Registers the scheme on `context`; `assets` is constant data and outlives every request.
void register_app_scheme(WebKitWebContext* context, const AssetSet* assets);

}  // namespace shell::gtk
