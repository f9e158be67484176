#pragma once

// The browser driver: a small synchronous Chrome DevTools Protocol client.
#include "browser/browser.hpp"
#include "browser/context.hpp"
#include "browser/dialog.hpp"
#include "browser/driver.hpp"
#include "browser/errors.hpp"
#include "browser/launch_options.hpp"
#include "browser/locator.hpp"
#include "browser/page.hpp"
#include "browser/private_file.hpp"
#include "browser/profile_folders.hpp"
