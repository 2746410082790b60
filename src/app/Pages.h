#pragma once

#include "services/Pages.h"

namespace welmora::app {

namespace pages = services::pages;

// The program's page factory: the screen of each of the seven pages.
QWidget* createPage(int index, services::AppServices& services, QWidget* parent);

}  // namespace welmora::app
