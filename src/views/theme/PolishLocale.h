#pragma once

class QApplication;

namespace welmora::views {

// Makes Polish (Poland) the default locale and installs the toolkit's own
// Polish texts (standard buttons, context menus, date pickers). Returns
// whether those translations were found; without them the controls keep
// their built-in English texts and the program still works.
bool installPolishLocale(QApplication& app);

}  // namespace welmora::views
