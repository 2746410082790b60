/*
 * Asks two questions about chosen photo files and builds their texts. Both dialogs are coroutines
 * that find the navigator from a context widget, build their content, and wait until it is closed
 * by popTrue or popFalse. They differ in how they treat a dialog closed without an answer: the
 * import question counts it as a refusal, while the blurry photo question passes it on as an empty
 * optional. The text helpers show nothing themselves and can be used without a dialog.
 */
#include "protocols/ui/PhotoImportDialogs.h"

#include "store/records/PolishPlural.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace theme = views::theme;
namespace colors = views::theme::colors;

namespace {

// The warning icon and the default button of the blurry photo question share this colour.
const QColor kAmber{0xF5, 0x9E, 0x0B};

QPushButton* button(const QString& text, const char* variant, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    theme::setVariant(b, variant);
    return b;
}

}  // namespace

QString importWarningText(int count)
{
    // One file needs its own sentence, because the ending changes to the singular too and not just
    // the part with the number.
    if (count == 1) {
        return QStringLiteral(
            "Wybrany plik NIE pochodzi z aparatu — zostanie oznaczony w protokole jako "
            "zaimportowany. Materiał dowodowy powinien pochodzić ze zdjęcia zrobionego na "
            "miejscu.");
    }
    const QString number = QString::number(count);
    // The singular form is left empty because a count of 1 has already returned. Polish changes
    // both noun and verb: 3 gives "Wybrane 3 pliki NIE pochodzą", 5 gives "Wybranych 5 plików NIE
    // pochodzi".
    const QString files = store::polishPlural(
        count, QString(),
        QStringLiteral("Wybrane ") + number +
            QStringLiteral(" pliki NIE pochodzą z aparatu — zostaną"),
        QStringLiteral("Wybranych ") + number +
            QStringLiteral(" plików NIE pochodzi z aparatu — wszystkie zostaną"));
    // Both plural forms stop at "zostaną", so the shared ending has to begin with a space.
    return files +
           QStringLiteral(
               " oznaczone w protokole jako zaimportowane. Materiał dowodowy powinien pochodzić "
               "ze zdjęć zrobionych na miejscu.");
}

QString chosenFileName(const QString& chosenPath)
{
    // Qt's pickers give '/' on every system, so both separators end the folder part.
    const qsizetype slash = std::max(chosenPath.lastIndexOf(QLatin1Char('\\')),
                                     chosenPath.lastIndexOf(QLatin1Char('/')));
    // lastIndexOf gives -1 when a separator is absent, so the larger result is the last separator
    // of either kind. "C:\auto/przod.jpg" gives "przod.jpg", and a bare name comes back whole.
    return slash < 0 ? chosenPath : chosenPath.mid(slash + 1);
}

QString blurryPhotoMessage(const QString& chosenPath)
{
    return QLatin1Char('"') + chosenFileName(chosenPath) +
           QStringLiteral(
               "\" może być trudne do odczytania na wydruku, jeśli dojdzie do sporu o stan "
               "pojazdu.");
}

QCoro::Task<bool> confirmImport(QWidget* context, int count)
{
    views::Navigator* navigator = views::Navigator::of(context);
    // Without a navigator the question cannot be shown, and the import counts as not confirmed.
    if (!navigator) {
        co_return false;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("importWarning"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        theme::makeLabel(QStringLiteral("Import zdjęcia z pliku"), theme::TextRole::dialogTitle));
    QLabel* text = theme::makeLabel(importWarningText(count), theme::TextRole::dialogBody);
    text->setObjectName(QStringLiteral("importWarningText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = button(QStringLiteral("Anuluj"), "text", content);
    cancel->setObjectName(QStringLiteral("importCancel"));
    QObject::connect(cancel, &QPushButton::clicked, content,
                     [content] { views::popFalse(content); });
    row->addWidget(cancel);
    QPushButton* go = button(QStringLiteral("Importuj mimo to"), "filled", content);
    go->setObjectName(QStringLiteral("importConfirm"));
    // Enter confirms the import here, unlike in the blurry photo question, where it skips the
    // file.
    go->setDefault(true);
    QObject::connect(go, &QPushButton::clicked, content, [content] { views::popTrue(content); });
    row->addWidget(go);
    column->addLayout(row);
    views::OverlayOptions options;
    options.width = 480;
    const std::optional<bool> answer = co_await navigator->showDialog<bool>(content, options);
    // The optional is empty when the dialog closes without a button; that becomes false, so
    // nothing is imported without a clear yes.
    co_return answer.value_or(false);
}

// The result has three states: true adds the photo, false skips it, and empty means that no answer
// was given. The message is taken by value, so the coroutine keeps its own copy.
QCoro::Task<std::optional<bool>> confirmBlurryPhoto(QWidget* context, QString message)
{
    views::Navigator* navigator = views::Navigator::of(context);
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("blurryPhotoQuestion"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* icon = new views::IconView(views::icons::Glyph::warning, kAmber, 40, content);
    icon->setFilled(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = theme::makeLabel(QStringLiteral("Zdjęcie wygląda na rozmazane"),
                                     theme::TextRole::dialogTitle);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = theme::makeLabel(message, theme::TextRole::dialogBody);
    text->setObjectName(QStringLiteral("blurryPhotoText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* add = button(QStringLiteral("Dodaj mimo to"), "text", content);
    add->setObjectName(QStringLiteral("blurryAdd"));
    QObject::connect(add, &QPushButton::clicked, content, [content] { views::popTrue(content); });
    row->addWidget(add);
    QPushButton* skip = button(QStringLiteral("Pomiń ten plik"), "filled", content);
    skip->setObjectName(QStringLiteral("blurrySkip"));
    // The default is to leave the file out, so pressing Enter does not add a photo that looks
    // blurred.
    skip->setDefault(true);
    // Both places marked %1 receive the same amber, so the border blends into the background.
    skip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #1A1203; border-color: %1; }")
            .arg(kAmber.name()));
    QObject::connect(skip, &QPushButton::clicked, content, [content] { views::popFalse(content); });
    row->addWidget(skip);
    row->addStretch(1);
    column->addLayout(row);
    views::OverlayOptions options;
    options.width = 460;
    std::optional<bool> answer = co_await navigator->showDialog<bool>(content, options);
    // The answer is returned as it came, so the caller can tell a skipped file from a dismissed
    // question.
    co_return answer;
}

}  // namespace welmora::protocols
