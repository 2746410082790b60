#include "app/StartupErrorWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace welmora::app {

StartupErrorWindow::StartupErrorWindow(const QString& message, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Welmora — błąd startu"));
    setObjectName(QStringLiteral("startupErrorWindow"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* block = new QWidget(this);
    block->setMaximumWidth(560);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* icon = new QLabel(block);
    icon->setObjectName(QStringLiteral("startupErrorIcon"));
    icon->setText(QStringLiteral("\u26A0"));
    icon->setStyleSheet(QStringLiteral("color: #F44336; font-size: 40px;"));
    icon->setFixedSize(48, 48);
    column->addWidget(icon);
    column->addSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Nie można uruchomić programu"), block);
    heading->setObjectName(QStringLiteral("startupErrorHeading"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addSpacing(12);

    auto* text = new QLabel(block);
    text->setObjectName(QStringLiteral("startupErrorMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);

    outer->addStretch(1);
    outer->addWidget(block, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    resize(720, 480);
}

}  // namespace welmora::app
