/*
 * Builds one window holding samples of the shared widgets, then checks that each sample is
 * visible, has a sensible size and paints something. The pixel checks share two helpers: render
 * draws a widget over the background colour, and hasInk looks for a pixel that differs from a
 * given colour. The remaining tests need no gallery and cover the icon font, the brand tile, the
 * plate on a PDF page, the Polish texts and the palette. Theme and locale are installed once,
 * before any of them.
 */
#include "support/Await.h"
#include "support/Motion.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/PolishLocale.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BrandLogoTile.h"
#include "views/widgets/CopyButton.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/IconLabel.h"
#include "views/widgets/IconTextButton.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace welmora::views;
using welmora::test::waitUntil;
namespace c = welmora::views::theme::colors;
using icons::Glyph;

namespace {

// The button has no parent yet; it gets one from the layout or widget it is handed to.
QPushButton* button(const QString& text, const char* variant)
{
    auto* b = new QPushButton(text);
    theme::setVariant(b, variant);
    return b;
}

// One sample of every shared element, named for the checks below.
struct Gallery {
    // Has no parent, so the test that built the gallery deletes it. The samples are plain pointers
    // into its tree and must not be used after that.
    QWidget* window = nullptr;
    QList<QWidget*> samples;
};

// Fills the page from top to bottom, opens a dialog inside a small navigator, and wraps the page
// in a scroll area last. The caller sizes and shows the window.
Gallery buildGallery()
{
    Gallery g;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    // Notes the widget and hands it back, so a sample can be recorded in the middle of the call
    // that places it.
    auto keep = [&g](QWidget* w) {
        g.samples << w;
        return w;
    };

    column->addWidget(keep(new PageHeader(QStringLiteral("Pulpit"),
                                          QStringLiteral("Przegląd floty i protokołów na dziś"),
                                          {button(QStringLiteral("Przyjmij zwrot"), "outlined"),
                                           button(QStringLiteral("Wydaj pojazd"), "filled")})));

    auto* grid = new QGridLayout;
    grid->setContentsMargins(28, 0, 28, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    column->addLayout(grid);

    // Card 1: section title with a pill, rows, plates and avatars.
    auto* details = new SurfaceCard(nullptr, 16);
    details->body()->addWidget(
        keep(new SectionTitle(QStringLiteral("Dane klienta"),
                              new StatusPill(QStringLiteral("Wydany"), StatusTone::info))));
    details->body()->addWidget(keep(
        new LabelValueRow(QStringLiteral("Imię i nazwisko"), QStringLiteral("Żaneta Wąsowicz"))));
    details->body()->addWidget(keep(
        new LabelValueRow(QStringLiteral("Telefon"), QStringLiteral("+48 600 100 200"), true)));
    // An empty value with copying asked for: the row with a dash and no copy button.
    details->body()->addWidget(keep(new LabelValueRow(QStringLiteral("E-mail"), QString(), true)));
    auto* plates = new QHBoxLayout;
    plates->setSpacing(12);
    // Given in small letters on purpose of the sample's capitals: the badge shows "WX 4821K".
    plates->addWidget(keep(new RegistrationPlateBadge(QStringLiteral("wx 4821k"))));
    plates->addWidget(keep(new RegistrationPlateBadge(QStringLiteral("KR 7Y301"), true)));
    plates->addStretch(1);
    plates->addWidget(keep(new InitialsAvatar(QStringLiteral("Żaneta Wąsowicz"), 40)));
    plates->addWidget(keep(new InitialsAvatar(QStringLiteral("jan maria kowalski"), 40, true)));
    details->body()->addLayout(plates);
    grid->addWidget(keep(details), 0, 0);

    // Card 2: tones, chips, buttons, section header.
    auto* states = new SurfaceCard(nullptr, 16, c::accent);
    // The inner keep runs first, so the chip enters the samples before the header that contains
    // it.
    states->body()->addWidget(keep(new SectionHeader(
        Glyph::shield, QStringLiteral("Integralność protokołu"),
        QStringLiteral("Każdy zamknięty protokół jest zapieczętowany podpisem tego komputera."),
        keep(new PillChip(QStringLiteral("3 pieczęcie"))))));
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    pills->addWidget(keep(new StatusPill(QStringLiteral("Dostępny"), StatusTone::success)));
    pills->addWidget(keep(new StatusPill(QStringLiteral("Zarezerwowany"), StatusTone::warning)));
    pills->addWidget(
        keep(new StatusPill(QStringLiteral("Po terminie"), StatusTone::danger, Glyph::warning)));
    pills->addWidget(keep(new StatusPill(QStringLiteral("Szkic"), StatusTone::neutral)));
    pills->addStretch(1);
    states->body()->addLayout(pills);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(
        keep(new IconTextButton(Glyph::plus, QStringLiteral("Nowa rezerwacja"), [] {})));
    buttons->addWidget(keep(new IconTextButton(Glyph::pdf, QStringLiteral("Otwórz PDF"))));
    // Not passed through keep, so the size and paint checks do not look at this button separately.
    buttons->addWidget(button(QStringLiteral("Anuluj"), "text"));
    buttons->addStretch(1);
    states->body()->addLayout(buttons);
    states->body()->addWidget(keep(
        new IconLabel(Glyph::info, c::accent,
                      QStringLiteral("Zdjęcia z telefonu pojawią się tu po synchronizacji."))));
    grid->addWidget(keep(states), 0, 1);

    // Card 3: search and inputs, tappable cards in a staggered list.
    auto* list = new SurfaceCard(nullptr, 16);
    list->body()->addWidget(
        keep(new SearchField(QStringLiteral("Szukaj po nazwisku lub numerze"))));
    auto* inputs = new QHBoxLayout;
    auto* edit = new QLineEdit(QStringLiteral("Kowalski"));
    inputs->addWidget(edit);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Wszystkie"), QStringLiteral("Wydania")});
    inputs->addWidget(combo);
    // A fixed date keeps the picture the same from one day to the next.
    auto* date = new QDateEdit(QDate(2026, 3, 14));
    date->setCalendarPopup(true);
    inputs->addWidget(date);
    list->body()->addLayout(inputs);
    for (int i = 0; i < 2; ++i) {
        auto* rowCard =
            new SurfaceCard(new QLabel(i == 0 ? QStringLiteral("WYD/2026/0007 · Skoda Superb")
                                              : QStringLiteral("ZWR/2026/0003 · Audi A6")),
                            12, i == 0 ? c::success : QColor());
        // The indexes are 14 and 15, at and past the default cap, so the cards are drawn at once.
        // A lower index would start with a fade, and the sample could be checked before it shows
        // anything.
        list->body()->addWidget(
            keep(new StaggeredEntrance(14 + i, new TappableCard(rowCard, [] {}))));
    }
    list->body()->addStretch(1);
    grid->addWidget(keep(list), 1, 0);

    // Card 4: empty and error states.
    auto* failures = new QWidget;
    auto* failuresLayout = new QVBoxLayout(failures);
    failuresLayout->setContentsMargins(0, 0, 0, 0);
    auto* error =
        new ErrorPanel(QStringLiteral("Nie udało się wczytać protokołów."),
                       QStringLiteral("SqlException: database is locked (code 5)"), [] {});
    // Opened beforehand, so the technical details take part in the layout and the picture.
    error->setDetailsShown(true);
    failuresLayout->addWidget(keep(error));
    failuresLayout->addWidget(keep(new EmptyState(
        Glyph::protocols, QStringLiteral("Brak protokołów"),
        QStringLiteral("Pierwszy protokół wydania utworzysz przyciskiem „Wydaj pojazd”."),
        button(QStringLiteral("Utwórz pierwszy protokół"), "filled"))));
    grid->addWidget(keep(failures), 1, 1);

    // A small window of its own with a dialog open over it.
    auto* brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(28, 0, 28, 0);
    brandRow->setSpacing(16);
    // The alignment keeps the tile at its own size instead of stretching it to the height of the
    // row.
    brandRow->addWidget(keep(new BrandLogoTile), 0, Qt::AlignTop);
    auto* glyphs = new QGridLayout;
    glyphs->setHorizontalSpacing(10);
    glyphs->setVerticalSpacing(8);
    int n = 0;
    for (Glyph glyph : icons::allGlyphs()) {
        // Twenty icons to a row: number 23 goes to row 1, column 3.
        glyphs->addWidget(new IconView(glyph, c::textSecondary, 18), n / 20, n % 20);
        ++n;
    }
    // The sidebar's glyphs, regular in grey and filled in blue, as the sidebar shows them.
    for (int i = 0; i < 7; ++i) {
        // The cast relies on the first seven values of Glyph being the sidebar's. Each takes two
        // neighbouring columns, so i = 3 fills columns 6 and 7. Row 4 stays free for them as long
        // as the loop above places no more than 80 glyphs.
        glyphs->addWidget(new IconView(static_cast<Glyph>(i), c::sidebarMuted, 18), 4, 2 * i);
        auto* filled = new IconView(static_cast<Glyph>(i), c::sidebarSelectedIcon, 18);
        filled->setFilled(true);
        glyphs->addWidget(filled, 4, 2 * i + 1);
    }
    auto* glyphBox = new QVBoxLayout;
    glyphBox->addLayout(glyphs);
    glyphBox->addStretch(1);
    brandRow->addLayout(glyphBox);
    auto* dialogBase = new QLabel(QStringLiteral("Strona pod oknem dialogowym"));
    dialogBase->setAlignment(Qt::AlignCenter);
    auto* nav = new Navigator(dialogBase);
    nav->setObjectName(QStringLiteral("galleryNavigator"));
    // The fixed size confines the dialog to this patch of the page, so it does not cover the other
    // samples.
    nav->setFixedSize(440, 260);
    brandRow->addWidget(nav);
    brandRow->addStretch(1);
    column->addLayout(brandRow);
    column->addStretch(1);

    auto* dialog = new QWidget;
    auto* dl = new QVBoxLayout(dialog);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(10);
    dl->addWidget(theme::makeLabel(QStringLiteral("Usunąć szkic?"), theme::TextRole::dialogTitle));
    auto* body = theme::makeLabel(QStringLiteral("Szkic WYD/2026/0008 zostanie usunięty."),
                                  theme::TextRole::dialogBody);
    body->setWordWrap(true);
    dl->addWidget(body);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(button(QStringLiteral("Anuluj"), "text"));
    actions->addWidget(button(QStringLiteral("Usuń"), "filled"));
    dl->addLayout(actions);
    OverlayOptions options;
    options.width = 340;
    // The lambda captures nothing and gets everything as arguments. Those are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone at the end
    // of this statement although the coroutine is still waiting. The gallery does not answer the
    // dialog, so it stays open for the picture.
    spawn(nav, [](Navigator* navigator, QWidget* content, OverlayOptions o) -> QCoro::Task<void> {
        co_await navigator->showDialog<bool>(content, o);
    }(nav, dialog, options));

    // The window as the main window has it: a plain widget over the window colour.
    auto* window = new QWidget;
    auto* windowLayout = new QVBoxLayout(window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the page, so deleting the window also deletes the page
    // and the samples on it.
    scroll->setWidget(page);
    windowLayout->addWidget(scroll);
    g.window = window;
    return g;
}

QImage render(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    // Whatever the widget leaves unpainted keeps this colour, which is what hasInk is then told to
    // ignore.
    image.fill(c::background);
    w->render(&image);
    return image;
}

// Stops at the first pixel that differs, however slightly, so one faint edge pixel is enough. An
// image without pixels gives false.
bool hasInk(const QImage& image, const QColor& background)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildAppTheme(*qApp);
        installPolishLocale(*qApp);
    }
};

}  // namespace

TEST_F(GalleryTest, EveryElementBuildsAndPaints)
{
    Gallery g = buildGallery();
    g.window->resize(1280, 1010);
    g.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.window));
    for (QWidget* sample : g.samples) {
        // Names the widget in failure messages, as the samples have no labels of their own.
        const QString name = QString::fromLatin1(sample->metaObject()->className());
        EXPECT_TRUE(sample->isVisible()) << name.toStdString();
        // A floor of 12 pixels catches a widget that the layout has squeezed to almost nothing;
        // the window's width of 1280 is the ceiling.
        EXPECT_GE(sample->width(), 12) << name.toStdString();
        EXPECT_GE(sample->height(), 12) << name.toStdString();
        EXPECT_LE(sample->width(), 1280) << name.toStdString();
        EXPECT_TRUE(hasInk(render(sample), c::background)) << name.toStdString();
        // Nothing is squeezed below what it needs to show.
        EXPECT_GE(sample->height(), sample->minimumSizeHint().height()) << name.toStdString();
    }

    // The picture is written only on request, and the variable's value is the path of the file.
    if (qEnvironmentVariableIsSet("WELMORA_GALLERY_PNG")) {
        // The message stays for 60 seconds, far longer than the wait of up to 3 seconds below, so
        // it is still there when the window is grabbed.
        Snackbar::show(g.window, QStringLiteral("Skopiowano do schowka"), 60000);
        // The result is not checked: if something is still moving at the limit, the picture is
        // taken all the same.
        welmora::test::waitUntil([&] { return welmora::test::motionDone(g.window); }, 3000);
        g.window->grab().save(qEnvironmentVariable("WELMORA_GALLERY_PNG"));
    }
    delete g.window;
}

TEST_F(GalleryTest, IconFontHoldsEveryGlyphInBothForms)
{
    // Comes first, since the family name asked for below is of use only once the font is
    // registered.
    ASSERT_TRUE(icons::registerIconFont());
    QFont font(icons::fontFamily());
    font.setPixelSize(18);
    // A QFont quietly borrows missing characters from other fonts. A QRawFont stands for one
    // physical font, so the check below cannot be satisfied by a substitute.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (Glyph glyph : icons::allGlyphs()) {
        for (bool filled : {false, true}) {
            const auto form = icons::form(glyph, filled);
            EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(form.codePoint)))
                << static_cast<int>(glyph) << (filled ? " filled" : " regular");
        }
        const QImage regular = icons::pixmap(glyph, Qt::white, 18).toImage();
        // The background of an icon is fully transparent, so any pixel with some colour or opacity
        // counts as drawn.
        EXPECT_TRUE(hasInk(regular, QColor(0, 0, 0, 0))) << static_cast<int>(glyph);
    }
    // The sidebar's glyphs differ between their regular and filled forms.
    for (Glyph glyph : {Glyph::dashboard, Glyph::calendar, Glyph::protocols, Glyph::clients,
                        Glyph::vehicles, Glyph::phoneSync, Glyph::settings}) {
        // The images are compared by their pixels, so a filled form that looks just like the
        // regular one would be noticed even if its code point differed.
        EXPECT_NE(icons::pixmap(glyph, Qt::white, 18, false).toImage(),
                  icons::pixmap(glyph, Qt::white, 18, true).toImage())
            << static_cast<int>(glyph);
    }
}

TEST_F(GalleryTest, BrandTileDrawsTheCar)
{
    BrandLogoTile tile;
    EXPECT_TRUE(tile.hasDrawing());
    const QImage image = render(&tile);
    // Some pixel in the middle is of the drawing's blue, not of the tile's dark fill.
    bool blue = false;
    // Walks along row 24 from x = 6 to 41 and stops at the first match.
    for (int x = 6; x < 42 && !blue; ++x) {
        const QColor px = image.pixelColor(x, 24);
        // A colour such as (60, 120, 200) passes, as 200 is above both 150 and 120. A light grey
        // (160, 160, 160) does not, because its blue would have to exceed 220.
        blue = px.blue() > 150 && px.blue() > px.red() + 60;
    }
    EXPECT_TRUE(blue);
}

TEST_F(GalleryTest, PlatePaintsIntoAPdfAtItsScale)
{
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("plate.pdf")));
    // Set before the plate is measured, because the measurement is made against this device.
    pdf.setResolution(1200);
    // Nothing is drawn here; the image only stands in as the screen device for measuring.
    QImage screen(10, 10, QImage::Format_ARGB32);
    const QString number = QStringLiteral("WX 4821K");
    // The plate keeps its proportions on a 1200 dpi page as on the screen.
    const QSizeF onScreen = RegistrationPlateBadge::naturalSize(number, false, &screen);
    const QSizeF onPage = RegistrationPlateBadge::naturalSize(number, false, &pdf);
    EXPECT_EQ(onScreen.height(), 34);
    // The proportions are compared, not the sizes, with some room for text measured differently on
    // the two devices. If the plate were 140 by 34 on the screen, a ratio of about 4.12, the page
    // could give anything from 3.87 to 4.37.
    EXPECT_NEAR(onPage.width() / onPage.height(), onScreen.width() / onScreen.height(), 0.25);

    QPainter painter(&pdf);
    // Both sides are multiplied by the same 12.5, so the target rectangle keeps the plate's shape.
    RegistrationPlateBadge::paint(painter, QRectF(QPointF(600, 600), onPage * 12.5), number, false);
    // Ending the painter completes the PDF; the size read before that would be of an unfinished
    // file.
    painter.end();
    // A rough lower limit, which shows that a document was written but not what it looks like.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("plate.pdf"))).size(), 500);
}

TEST_F(GalleryTest, ToolkitTextsArePolish)
{
    // A QLocale made without arguments is the application's default, which the suite's setup has
    // replaced.
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
    // Beside a day number Polish puts the month in the genitive, "marca", where the month alone
    // would be "marzec".
    EXPECT_EQ(QLocale().toString(QDate(2026, 3, 14), QStringLiteral("d MMMM yyyy")),
              QStringLiteral("14 marca 2026"));
    // A standard context-menu text of the toolkit, from its Polish translation.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("S&kopiuj"));
}

TEST_F(GalleryTest, PaletteStaysDarkWhateverTheSystemTheme)
{
    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Window), c::background);
    EXPECT_EQ(p.color(QPalette::WindowText), c::text);
    EXPECT_EQ(p.color(QPalette::Base), c::surface);
    // A widget made afterwards is checked too, since a style or a palette for its class could
    // override the application's colours.
    QLineEdit field;
    EXPECT_EQ(field.palette().color(QPalette::Base), c::surface);
    EXPECT_EQ(field.palette().color(QPalette::Text), c::text);
}
