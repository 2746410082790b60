#pragma once

#include <functional>

class QWidget;

namespace welmora::services {

class AppServices;

// The pages of the main window by index; the sidebar's entries, the page
// stack and `AppServices::navigationRequest` use the same numbers.
namespace pages {
inline constexpr int dashboard = 0;
inline constexpr int calendar = 1;
inline constexpr int protocols = 2;
inline constexpr int clients = 3;
inline constexpr int vehicles = 4;
inline constexpr int sync = 5;
inline constexpr int settings = 6;
inline constexpr int count = 7;
}  // namespace pages

// Builds the page of an index (0 to pages::count - 1) over the services. The
// main window calls it once per page, for the page in sight at its start and
// for the others after its first frame or when one is asked for, and keeps
// every page alive; the composition root decides which screen stands at each
// index.
using PageFactory = std::function<QWidget*(int index, AppServices& services, QWidget* parent)>;

}  // namespace welmora::services
