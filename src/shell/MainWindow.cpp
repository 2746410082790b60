#include "shell/MainWindow.h"

#include "shell/HomeShell.h"
#include "views/navigation/Navigator.h"

namespace welmora::shell {

MainWindow::MainWindow(services::AppServices& services, const services::PageFactory& createPage,
                       QWidget* parent)
    : QMainWindow(parent),
      shell_(new HomeShell(services, createPage)),
      navigator_(new views::Navigator(shell_, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Welmora — protokoły wydania i zwrotu"));
    setCentralWidget(navigator_);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
}

}  // namespace welmora::shell
