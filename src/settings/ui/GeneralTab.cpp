/*
 * Shows three cards of mostly fixed text about local data, protocol numbering and reminders; there
 * is nothing to set or save. The one part that changes is the data folder's path: the constructor
 * creates an empty label for it and setDataFolder fills it in, so the box stays blank until that
 * call. The label is the only widget the class keeps for later use.
 */
#include "settings/ui/GeneralTab.h"

#include "settings/ui/SettingsSections.h"
#include "settings/ui/SettingsText.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;

GeneralTab::GeneralTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("generalTab"));
    auto* data = card();
    data->body()->addWidget(new views::SectionHeader(
        Glyph::database, QStringLiteral("Wszystko jest na tym komputerze")));
    data->body()->addWidget(
        paragraph(QStringLiteral("Protokoły, zdjęcia i pliki PDF zapisywane są lokalnie. Aplikacja "
                                 "nie wysyła Twoich danych ani danych klientów na żaden serwer.")));
    auto* pathBox = new QFrame;
    pathBox->setObjectName(QStringLiteral("dataFolderBox"));
    // The selector names this one object. QLabel derives from QFrame, so a plain QFrame rule would
    // draw the border around the path label inside as well.
    pathBox->setStyleSheet(
        QStringLiteral("QFrame#dataFolderBox { background-color: %1; border: 1px solid %2; "
                       "border-radius: 6px; }")
            .arg(c::background.name(), c::border.name()));
    auto* pathLayout = new QVBoxLayout(pathBox);
    pathLayout->setContentsMargins(12, 10, 12, 10);
    dataFolderLabel_ = new QLabel;
    dataFolderLabel_->setObjectName(QStringLiteral("dataFolder"));
    // Without this QLabel guesses the format, and a folder name that looks like markup would be
    // rendered instead of shown as written.
    dataFolderLabel_->setTextFormat(Qt::PlainText);
    dataFolderLabel_->setWordWrap(true);
    dataFolderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Converts 12 pixels to points at 96 dpi, where a point is 4/3 of a pixel: 12 * 0.75 = 9 pt.
    mono.setPointSizeF(12 * 0.75);
    dataFolderLabel_->setFont(mono);
    dataFolderLabel_->setCursor(Qt::IBeamCursor);
    pathLayout->addWidget(dataFolderLabel_);
    data->body()->addWidget(pathBox);

    auto* numbering = card();
    numbering->body()->addWidget(new views::SectionHeader(
        Glyph::protocols, QStringLiteral("Automatyczna, ciągła numeracja")));
    // The numbers in this text are fixed examples; neither the real counter nor the current year
    // is read for them.
    numbering->body()->addWidget(paragraph(QStringLiteral(
        "Każdy protokół dostaje kolejny numer w formacie WYD/2026/0001 (wydanie) albo "
        "ZWR/2026/0001 (zwrot), licznik liczony osobno dla każdego roku. Numeru nie da się "
        "wyłączyć ani ręcznie nadpisać — to on odróżnia dokumenty w sporze z klientem, więc musi "
        "być pewny.")));

    auto* reminders = card();
    reminders->body()->addWidget(new views::SectionHeader(
        Glyph::calendarClock, QStringLiteral("Zawsze włączone, bez osobnego przełącznika")));
    reminders->body()->addWidget(paragraph(QStringLiteral(
        "Program sam pilnuje terminów zwrotu (lista Protokoły, kalendarz floty) oraz ważności "
        "OC/AC i przeglądu technicznego (sekcja \"Wymaga uwagi\" na liście Pojazdy) — to część "
        "rdzenia produktu, nie opcjonalny dodatek do wyłączenia.")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of this list is the order of the sections on the tab, each title paired with its
    // card.
    layout->addWidget(scrollingColumn({section(QStringLiteral("Twoje dane"), data),
                                       section(QStringLiteral("Numeracja protokołów"), numbering),
                                       section(QStringLiteral("Przypomnienia"), reminders)},
                                      QStringLiteral("generalColumn")));
}

void GeneralTab::setDataFolder(const QString& path)
{
    // Only the separators change, and only for display: on Windows C:/Dane/Firma is shown with
    // backslashes, while on Linux and macOS the path stays as given.
    dataFolderLabel_->setText(QDir::toNativeSeparators(path));
}

}  // namespace welmora::settings
