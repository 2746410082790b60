/*
 * Drives the settings page through its real widgets, found by object name, and checks the outcome
 * in what the page shows, in the company_profiles row and in the files of the branding directory.
 * The fixture hosts a page over the services and database of its base class; its helpers fill in
 * the form, answer the file dialog and press the save button, returning the message the save ends
 * with. Loading, saving and the logo preview finish later than the call that starts them, so a
 * step that depends on one waits for it first. A test that opens a second page resets the
 * navigator and then opens again, with the database carrying the state across. One plain test
 * calls the website rule directly, without a page.
 */
#include "settings/core/CompanyProfileRules.h"
#include "settings/ui/SettingsPage.h"
#include "store/repositories/AuditLog.h"
#include "support/PageFixture.h"
#include "support/TabWalk.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <optional>

using namespace welmora;
using settings::SettingsPage;
using settings::SettingsTab;
using test::await;
using test::fileBytes;
using test::waitUntil;

namespace {

// The expected strings put '|' between the columns. An unset address or logo shows as nothing
// between two bars, so this text does not tell NULL from an empty string; the check that needs the
// difference selects IS NULL instead.
const QString kProfileRow = QStringLiteral(
    "SELECT id, company_name, address_line, tax_id, phone, email, website_url, pdf_footer_note, "
    "logo_path FROM company_profiles");
// There is no WHERE, so the result has one element per row. Comparing it with a one-element list
// therefore also checks that exactly one profile row exists.
const QString kLogoOfRow = QStringLiteral("SELECT logo_path FROM company_profiles");
// Aborts every write of the profile row, as a full disk or a locked file would.
const QString kBlockWrites = QStringLiteral(
    "CREATE TRIGGER block_profile_insert BEFORE INSERT ON company_profiles "
    "BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END; ");
// Needed beside the insert trigger: with both in place a save fails whether it inserts the row or
// updates it, so the test does not depend on which statement is used. ABORT undoes the statement
// and leaves the row as it was, and the text given to RAISE is what the test later looks for in
// the page's message.
const QString kBlockUpdates = QStringLiteral(
    "CREATE TRIGGER block_profile_update BEFORE UPDATE ON company_profiles "
    "BEGIN SELECT RAISE(ABORT, 'zapis zablokowany'); END;");

// Shared steps for the page tests. The helpers look widgets up anew at each call, so they keep
// working after a test has replaced the page; a widget pointer that a test stored itself belongs
// to the old page and must not be carried over.
class SettingsPageTest : public test::PageFixture {
protected:
    // Returns once the first load has ended, so that the load cannot overwrite what a test types.
    // The check is an EXPECT because ASSERT needs a function returning void; after a timeout the
    // test goes on with the failure recorded.
    SettingsPage* open()
    {
        page = host(new SettingsPage(*services));
        EXPECT_TRUE(waitUntil([this] { return !page->isLoading(); }));
        return page;
    }

    // Hosts a new page each time, so it is no way to switch tabs on an open one; for that the
    // tests click the tab themselves. A failed ASSERT here leaves this helper but not the test
    // that called it.
    void openCompanyTab()
    {
        open();
        click(QStringLiteral("tabCompany"));
        ASSERT_TRUE(waitUntil([this] { return page->selectedTab() == SettingsTab::company; }));
    }

    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    // setText() replaces the whole text in one step, cuts it at the field's maximum length and
    // emits textChanged but not textEdited. A form that listened to textEdited alone would miss
    // these changes.
    void type(const QString& name, const QString& text) const { edit(name)->setText(text); }

    // The button sits in the page's header and exists on the other tabs too, where it is hidden.
    QPushButton* saveButton() const { return find<QPushButton>(QStringLiteral("saveButton")); }

    // Clicks the header's save button and waits for the message it ends with.
    QString save()
    {
        // Two saves in a row end with the same words, so a message left from the first would end
        // the wait below before the second save had done anything.
        views::Snackbar::show(navigator.get(), QString(), 1);  // clears the previous message
        // A disabled button ignores the click, and the wait below then runs out. Call this with
        // something changed in the form.
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // A save refused for invalid fields ends with a message as well, so success, refusal and a
        // failed write all end this wait, and the caller tells them apart by the returned text.
        EXPECT_TRUE(waitUntil([this] { return !page->isSaving() && !snackbar().isEmpty(); }));
        return snackbar();
    }

    // A real picture outside the support directory, PNG unless told.
    QString image(const QString& name, QColor color, const char* format = "PNG")
    {
        // One flat colour lets a test recognise the picture by a single pixel, exactly so for PNG,
        // which loses nothing. The format is passed separately from the name, so the content does
        // not hang on how the extension is spelled, as with "drugie.JPG" written as JPEG.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(color);
        const QString path = outsidePath(name);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }

    // A PNG made `size` bytes long by what follows its end.
    QString imageOfSize(const QString& name, qint64 size)
    {
        // A PNG ends with its own end chunk, so zeros after it change the file's size and not the
        // picture. The size asked for must not be below that of the plain picture: a negative
        // count appends nothing, and the file would stay larger than asked.
        const QString path = image(name, Qt::darkCyan);
        QByteArray bytes = fileBytes(path);
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        test::writeFileBytes(path, bytes);
        return path;
    }

    // The answer has to be queued before the click, since the click makes the page ask for a file.
    // An empty queue shows that the page took the answer, not that the preview has been read; a
    // test of the preview waits for that itself.
    void pick(const QString& path)
    {
        dialogs->fileAnswers.push_back(path);
        click(QStringLiteral("logoPickButton"));
        ASSERT_TRUE(waitUntil([this] { return dialogs->fileAnswers.empty(); }));
    }

    // Sorted by name, so that lists compare reliably. A directory that does not exist gives an
    // empty list, which is why the same check serves before the first save and after the logo is
    // removed. Hidden files are not listed.
    QStringList brandingFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("branding"))).entryList(QDir::Files, QDir::Name);
    }

    // Null until open() or the test itself sets it. The fixture never deletes it, and after
    // navigator.reset() it must be set again before use.
    SettingsPage* page = nullptr;
};

// Follows one profile through its first save, a second save over the same row and a reload by a
// new page, checking the stored row and the button's state at each stage.
TEST_F(SettingsPageTest, SavesTheProfileAndReadsItBackAsSaved)
{
    openCompanyTab();
    // Nothing is stored yet: nothing to save, and nothing said to be saved.
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Zapisz zmiany"));
    EXPECT_FALSE(saveButton()->isEnabled());

    // The spaces around the name and the e-mail are there to be trimmed, and the website is typed
    // without a scheme. The address is left untouched, to show what an empty field becomes.
    type(QStringLiteral("companyNameEdit"), QStringLiteral("  Auto-Serwis Nowak  "));
    type(QStringLiteral("taxIdEdit"), QStringLiteral("123-456-32-18"));
    type(QStringLiteral("phoneEdit"), QStringLiteral("+48 600 100 200"));
    type(QStringLiteral("emailEdit"), QStringLiteral(" biuro@nowak.pl "));
    type(QStringLiteral("websiteEdit"), QStringLiteral("www.nowak.pl"));
    find<QPlainTextEdit>(QStringLiteral("footerEdit"))
        ->setPlainText(QStringLiteral("Protokół w dwóch egzemplarzach."));
    EXPECT_TRUE(page->isDirty());
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Zapisz zmiany"));
    EXPECT_TRUE(saveButton()->isEnabled());

    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    // Trimmed, the NIP with its dashes, the empty address as null, the website with its scheme.
    EXPECT_EQ(rows(kProfileRow),
              QStringList{QStringLiteral("default|Auto-Serwis Nowak||123-456-32-18|+48 600 100 "
                                         "200|biuro@nowak.pl|https://www.nowak.pl|Protokół w "
                                         "dwóch egzemplarzach.|")});
    EXPECT_FALSE(page->isDirty());
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Zapisano"));
    EXPECT_FALSE(saveButton()->isEnabled());

    // A second save updates the one row.
    type(QStringLiteral("websiteEdit"), QStringLiteral("http://nowak.pl"));
    // Clearing a field that was stored has to bring it back to NULL, not leave the old number
    // behind or store an empty string.
    type(QStringLiteral("taxIdEdit"), QString());
    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*), website_url, tax_id IS NULL FROM "
                                  "company_profiles")),
              QStringList{QStringLiteral("1|http://nowak.pl|1")});

    // Another page over the same database shows what was stored.
    navigator.reset();
    // The fields typed into belonged to the previous page, so the texts checked from here on can
    // come only from the database.
    open();
    EXPECT_EQ(edit(QStringLiteral("companyNameEdit"))->text(), QStringLiteral("Auto-Serwis Nowak"));
    EXPECT_EQ(edit(QStringLiteral("websiteEdit"))->text(), QStringLiteral("http://nowak.pl"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dataFolder"))->text(),
              QDir::toNativeSeparators(dir.path()));
    EXPECT_FALSE(page->isDirty());
    click(QStringLiteral("tabCompany"));
    ASSERT_TRUE(waitUntil([this] { return page->selectedTab() == SettingsTab::company; }));
    // An unchanged form has its button disabled in either case; the text tells a stored profile
    // ("Zapisano") from one that was never saved ("Zapisz zmiany").
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Zapisano"));
    EXPECT_FALSE(saveButton()->isEnabled());
}

// Each case fills one field, checks it and clears it again, so an error cannot carry over into the
// next case. The valid texts are not saved, which keeps the table empty and lets each refused save
// be checked against an empty result.
TEST_F(SettingsPageTest, RefusesInvalidFieldsWithTheirMessages)
{
    struct Case {
        const char* field;
        const char* text;
        const char* error;  // the error label, or null when the text is valid
        const char* message;
    };
    // The refused tax numbers have 9 and 11 digits or none; "PL 1234563218" passes with 10 digits
    // behind its prefix. Blank text counts as an empty field, not as a wrong one. The refused
    // addresses have no dot in their host: "jan@nowak", "nowak" and "localhost:8080", the last in
    // spite of its scheme.
    const Case cases[] = {
        {"taxIdEdit", "123-456-32-1", "10 cyfr, np. 123-456-32-18"},
        {"taxIdEdit", "123-456-32-189", "10 cyfr, np. 123-456-32-18"},
        {"taxIdEdit", "abc", "10 cyfr, np. 123-456-32-18"},
        {"taxIdEdit", "PL 1234563218", nullptr},
        {"taxIdEdit", "   ", nullptr},
        {"emailEdit", "jan kowalski@nowak.pl", "Nieprawidłowy adres e-mail"},
        {"emailEdit", "jan@nowak", "Nieprawidłowy adres e-mail"},
        {"emailEdit", "jan@nowak.pl", nullptr},
        {"websiteEdit", "nowak", "Nieprawidłowy adres strony"},
        {"websiteEdit", "https://localhost:8080", "Nieprawidłowy adres strony"},
        {"websiteEdit", "nowak.pl/kontakt", nullptr},
    };
    openCompanyTab();
    // With a name given, a save is refused because of the field under test. Without it the page
    // could answer with the message about the missing name, which is checked after the loop.
    type(QStringLiteral("companyNameEdit"), QStringLiteral("Auto-Serwis"));
    // Where every field of the form stands: an error line has its room kept
    // and pushes none of them.
    const auto places = [this] {
        // Positions are taken relative to the page, not to each field's parent, so a row that
        // moves as a whole is noticed too. Hidden line edits are left out.
        QStringList out;
        for (QLineEdit* line : page->findChildren<QLineEdit*>()) {
            if (line->isVisible()) {
                const QPoint at = line->mapTo(page, QPoint(0, 0));
                out << line->objectName() + QStringLiteral(" %1,%2").arg(at.x()).arg(at.y());
            }
        }
        return out;
    };
    // Lets the pending layout work finish before the places are recorded; a position taken earlier
    // could differ from the later ones without any error line being the cause.
    QCoreApplication::processEvents();
    const QStringList before = places();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        const QString field = QString::fromLatin1(c.field);
        type(field, QString::fromUtf8(c.text));
        QCoreApplication::processEvents();
        EXPECT_EQ(places(), before);
        // Every error label of the form that is shown now.
        QStringList shown;
        // All visible error labels are collected, not just the one of the field. Comparing with a
        // one-element list thus also fails when another field shows an error.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible() && label->property("tone").toString() == u"error") {
                shown << label->text();
            }
        }
        if (c.error) {
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.error)});
            EXPECT_TRUE(edit(field)->property("error").toBool());
            EXPECT_EQ(save(), QStringLiteral("Popraw zaznaczone błędy przed zapisem."));
            EXPECT_TRUE(rows(kProfileRow).isEmpty());
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u',').toStdString();
            EXPECT_FALSE(edit(field)->property("error").toBool());
        }
        type(field, QString());
    }

    // A name of spaces counts as missing. The other tested fields were cleared by the loop, so no
    // marked error stands in the way of this message.
    type(QStringLiteral("companyNameEdit"), QStringLiteral("   "));
    EXPECT_EQ(save(), QStringLiteral("Podaj nazwę firmy przed zapisem."));
    EXPECT_TRUE(rows(kProfileRow).isEmpty());
}

// Text beyond the limit is cut as it is set: 120 letters become 100 and 250 become 200, and the
// counters read "100/100" and "200/200". The website's counter is also read while its field is
// still empty.
TEST_F(SettingsPageTest, NameFieldStopsAtItsLimitAndCountsIt)
{
    openCompanyTab();
    type(QStringLiteral("companyNameEdit"), QString(120, u'a'));
    EXPECT_EQ(edit(QStringLiteral("companyNameEdit"))->text().size(), 100);
    EXPECT_EQ(find<QLabel>(QStringLiteral("companyNameEditCounter"))->text(),
              QStringLiteral("100/100"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("websiteEditCounter"))->text(), QStringLiteral("0/200"));
    type(QStringLiteral("websiteEdit"), QString(250, u'w'));
    EXPECT_EQ(find<QLabel>(QStringLiteral("websiteEditCounter"))->text(),
              QStringLiteral("200/200"));
}

// The stored file is named "logo" plus the extension of the picked one. A logo with another
// extension therefore does not overwrite the old file, which has to be removed separately, and the
// list of the directory shows whether that happened.
TEST_F(SettingsPageTest, StoresTheLogoAndReplacesItByAnotherExtension)
{
    openCompanyTab();
    type(QStringLiteral("companyNameEdit"), QStringLiteral("Auto-Serwis"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("logoTitle"))->text(),
              QStringLiteral("Nie wybrano logo"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("logoPickButton"))->text(),
              QStringLiteral("Wybierz plik"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("logoRemoveButton"))->isVisible());

    const QString first = image(QStringLiteral("pierwsze.png"), Qt::red);
    pick(first);
    // value(0) gives an empty string when no dialog was asked for, so that case ends as a failed
    // comparison and not as an access out of range.
    EXPECT_EQ(dialogs->filtersAsked().value(0), QStringLiteral("Obrazy (*.png *.jpg *.jpeg)"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("logoTitle"))->text(), QStringLiteral("Logo wybrane"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("logoPickButton"))->text(), QStringLiteral("Zmień"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("logoRemoveButton"))->isVisible());
    EXPECT_TRUE(brandingFiles().isEmpty());  // nothing is copied before a save
    // The picked file is previewed where it lies, outside the support directory.
    // It is read off the window thread, at the box's size.
    EXPECT_TRUE(waitUntil([this] {
        // Grabbed anew on every try, because the picture arrives later than the pick. The image is
        // red all over, so the centre is red at whatever size the box scales it to.
        const QImage preview = find<QWidget>(QStringLiteral("logoPreview"))->grab().toImage();
        return preview.pixelColor(preview.rect().center()) == QColor(Qt::red);
    }));
    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    const QString png = dir.filePath(QStringLiteral("branding/logo.png"));
    EXPECT_EQ(rows(kLogoOfRow), QStringList{png});
    // Equal bytes mean that the file is copied as it is, not decoded and encoded again.
    EXPECT_EQ(fileBytes(png), fileBytes(first));
    // Before the save the page pointed at the picked file outside; from now on it points at its
    // own copy, so the original may go away.
    EXPECT_EQ(page->shownLogoPath(), png);

    // An upper-case extension stays as written; the PNG goes.
    const QString second = image(QStringLiteral("drugie.JPG"), Qt::blue, "JPEG");
    pick(second);
    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    const QString jpg = dir.filePath(QStringLiteral("branding/logo.JPG"));
    EXPECT_EQ(rows(kLogoOfRow), QStringList{jpg});
    EXPECT_EQ(brandingFiles(), QStringList{QStringLiteral("logo.JPG")});

    // "Usuń" and a save: no logo in the row and no file left.
    click(QStringLiteral("logoRemoveButton"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("logoTitle"))->text(),
              QStringLiteral("Nie wybrano logo"));
    EXPECT_TRUE(page->isDirty());
    EXPECT_TRUE(brandingFiles().contains(QStringLiteral("logo.JPG")));  // not before the save
    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    // One empty element, not an empty list: the profile row stays and loses just its logo.
    EXPECT_EQ(rows(kLogoOfRow), QStringList{QString()});
    EXPECT_TRUE(brandingFiles().isEmpty());
}

// The limit itself is allowed: 2 * 1024 * 1024 = 2097152 bytes pass and 2097153 do not. The check
// is made on picking, so the test needs neither a company name nor a save.
TEST_F(SettingsPageTest, RefusesALogoAboveTwoMegabytes)
{
    openCompanyTab();
    const QString exact = imageOfSize(QStringLiteral("dokladnie.png"), 2 * 1024 * 1024);
    const QString over = imageOfSize(QStringLiteral("za-duze.png"), 2 * 1024 * 1024 + 1);

    pick(exact);
    EXPECT_EQ(page->shownLogoPath(), exact);
    pick(over);
    EXPECT_EQ(snackbar(), QStringLiteral("Plik jest większy niż 2 MB — wybierz mniejszy obraz."));
    EXPECT_EQ(page->shownLogoPath(), exact);  // the previous choice stays
}

// Both files are named .png, so they can be refused only for their content. A valid logo is picked
// first, to show that a refusal leaves the earlier choice alone.
TEST_F(SettingsPageTest, RefusesAnEmptyLogoAndOneNoImageReaderRecognises)
{
    openCompanyTab();
    const QString logo = image(QStringLiteral("logo.png"), Qt::red);
    pick(logo);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"pusty.png", QByteArray(), "jest pusty (0 bajtów)"},
        {"notatka.png", "Logo firmy: Auto-Serwis\n", "nie zawiera obrazu w żadnym znanym formacie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = outsidePath(QString::fromUtf8(c.name));
        test::writeFileBytes(path, c.bytes);
        // pick() does not wait for a message, so the old one is cleared first and whatever is read
        // below was shown for this file.
        views::Snackbar::show(navigator.get(), QString(), 1);
        pick(path);
        // For the first case the whole text reads: Plik "pusty.png" nie jest zdjęciem: jest pusty
        // (0 bajtów), więc nie został dodany.
        EXPECT_EQ(snackbar(), QStringLiteral("Plik \"") + QString::fromUtf8(c.name) +
                                  QStringLiteral("\" nie jest zdjęciem: ") +
                                  QString::fromUtf8(c.reason) +
                                  QStringLiteral(", więc nie został dodany."));
        EXPECT_EQ(page->shownLogoPath(), logo);  // the previous choice stays
    }
}

// Here the source and the target of the copy are the same file. A save that emptied or deleted the
// target before reading the source would lose the logo, so the bytes are compared with the
// original picture, which lies elsewhere.
TEST_F(SettingsPageTest, PickingTheStoredLogoAgainKeepsIt)
{
    openCompanyTab();
    type(QStringLiteral("companyNameEdit"), QStringLiteral("Auto-Serwis"));
    const QString original = image(QStringLiteral("logo-firmy.png"), Qt::blue);
    pick(original);
    ASSERT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    const QString stored = dir.filePath(QStringLiteral("branding/logo.png"));

    // The stored file itself is picked, and something else edited.
    pick(stored);
    // This edit makes the form dirty even if picking the stored path counts as no change, so the
    // save button can be clicked.
    type(QStringLiteral("phoneEdit"), QStringLiteral("+48 600 100 200"));
    EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
    EXPECT_EQ(rows(kLogoOfRow), QStringList{stored});
    EXPECT_EQ(fileBytes(stored), fileBytes(original));
    EXPECT_EQ(brandingFiles(), QStringList{QStringLiteral("logo.png")});
}

// A save touches a file and a row, and the row's write is made to fail. With "nowe.png" the new
// logo has the name of the stored one and could overwrite it; with "nowe.jpg" both could lie side
// by side. In either case the old row, the old bytes and a directory with just the old file must
// remain.
TEST_F(SettingsPageTest, AFailedRowWriteLeavesThePreviousLogoInForce)
{
    struct Case {
        const char* picked;  // the same final name as the stored logo, or another one
    };
    const Case cases[] = {{"nowe.png"}, {"nowe.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        // Brings every round to the same start: no triggers, no row, no files. IF EXISTS is needed
        // because the triggers are missing in the first round and a completed round drops them
        // itself. The page is opened after this, so that it loads the empty state.
        execute(QStringLiteral("DROP TRIGGER IF EXISTS block_profile_insert"));
        execute(QStringLiteral("DROP TRIGGER IF EXISTS block_profile_update"));
        execute(QStringLiteral("DELETE FROM company_profiles"));
        QDir(dir.filePath(QStringLiteral("branding"))).removeRecursively();
        navigator.reset();
        openCompanyTab();

        type(QStringLiteral("companyNameEdit"), QStringLiteral("Auto-Serwis"));
        const QString original = image(QStringLiteral("stare.png"), Qt::green);
        pick(original);
        ASSERT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
        const QString stored = dir.filePath(QStringLiteral("branding/logo.png"));

        // The triggers come after the first save, which has to succeed to leave a logo that can be
        // kept.
        execute(kBlockWrites);
        execute(kBlockUpdates);
        const QString replacement = image(QString::fromLatin1(c.picked), Qt::magenta,
                                          QByteArray(c.picked).endsWith("jpg") ? "JPEG" : "PNG");
        const QByteArray replacementBytes = fileBytes(replacement);
        pick(replacement);
        type(QStringLiteral("companyNameEdit"), QStringLiteral("Auto-Serwis Nowak"));
        const QString message = save();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Nie udało się zapisać danych firmy: ")))
            << message.toStdString();
        // The trigger's own text must get through to the user's message, which shows that the save
        // failed at the blocked write and for no other reason.
        EXPECT_TRUE(message.contains(QStringLiteral("zapis zablokowany"))) << message.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT company_name, logo_path FROM company_profiles")),
                  QStringList{QStringLiteral("Auto-Serwis|") + stored});
        // Neither the new logo nor a differently named working copy may be left in the directory
        // by the failed save.
        EXPECT_EQ(brandingFiles(), QStringList{QStringLiteral("logo.png")});
        EXPECT_EQ(fileBytes(stored), fileBytes(original));
        // The edits and the picked file stay for another try, which succeeds.
        EXPECT_TRUE(page->isDirty());
        EXPECT_EQ(page->shownLogoPath(), replacement);
        execute(QStringLiteral("DROP TRIGGER block_profile_insert"));
        execute(QStringLiteral("DROP TRIGGER block_profile_update"));
        EXPECT_EQ(save(), QStringLiteral("Dane firmy zapisane."));
        // mid(4) drops "nowe" and keeps the extension: "nowe.jpg" gives branding/logo.jpg, and
        // "nowe.png" gives branding/logo.png, the name the old logo had.
        const QString now = dir.filePath(QStringLiteral("branding/logo") +
                                         QFileInfo(replacement).fileName().mid(4));
        EXPECT_EQ(rows(kLogoOfRow), QStringList{now});
        EXPECT_EQ(fileBytes(now), replacementBytes);
        EXPECT_EQ(brandingFiles(), QStringList{QFileInfo(now).fileName()});
    }
}

// Covers the answers to the question about unsaved changes: going back, discarding, saving, and
// saving with a wrong tax number, where the save is refused and the page has to stay on the tab.
TEST_F(SettingsPageTest, LeavingTheCompanyTabWithChangesAsksFirst)
{
    struct Case {
        const char* button;
        const char* taxId;
        SettingsTab endsOn;
        const char* nameAfter;
        const char* storedName;  // the row's name afterwards, "" for no row
    };
    // The last case must end on the company tab with its changes unsaved, because the Escape check
    // after the loop goes on from that page.
    const Case cases[] = {
        {"unsavedBack", "", SettingsTab::company, "Zmieniona", ""},
        {"unsavedDiscard", "", SettingsTab::general, "", ""},
        {"unsavedSave", "", SettingsTab::general, "Zmieniona", "Zmieniona"},
        {"unsavedSave", "123", SettingsTab::company, "Zmieniona", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + c.taxId);
        execute(QStringLiteral("DELETE FROM company_profiles"));
        navigator.reset();
        openCompanyTab();
        type(QStringLiteral("companyNameEdit"), QStringLiteral("Zmieniona"));
        type(QStringLiteral("taxIdEdit"), QString::fromLatin1(c.taxId));

        click(QStringLiteral("tabGeneral"));
        // The depth is 1 while the question is open and 0 once it is gone. Until it is answered
        // the page must stay on the tab it was asked about.
        ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
        EXPECT_EQ(find<QLabel>(QStringLiteral("dialogTitle"))->text(),
                  QStringLiteral("Masz niezapisane zmiany"));
        EXPECT_EQ(page->selectedTab(), SettingsTab::company);
        click(QString::fromLatin1(c.button));
        ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 0 && !page->isSaving(); }));
        // For the cases that stay on the company tab this holds at once, as the page never left
        // it; for the others it waits for the switch that follows the answer.
        ASSERT_TRUE(waitUntil([&] { return page->selectedTab() == c.endsOn; }));
        EXPECT_EQ(edit(QStringLiteral("companyNameEdit"))->text(), QString::fromUtf8(c.nameAfter));
        const QStringList stored =
            rows(QStringLiteral("SELECT company_name FROM company_profiles"));
        // value(0) turns a missing row into an empty string, which is how "" in the table stands
        // for no row.
        EXPECT_EQ(stored.value(0), QString::fromUtf8(c.storedName));
        if (*c.taxId) {
            EXPECT_EQ(snackbar(), QStringLiteral("Popraw zaznaczone błędy przed zapisem."));
        }
    }

    // Dismissed by Escape: stays, as "Wróć" does.
    click(QStringLiteral("tabSecurity"));
    // The question comes up again because the last case left "Zmieniona" and the wrong tax number
    // unsaved in the form.
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
    QTest::keyClick(find<QWidget>(QStringLiteral("unsavedChangesDialog")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 0; }));
    QTest::qWait(20);  // dismissing does not go on to the tab later either
    EXPECT_EQ(page->selectedTab(), SettingsTab::company);
    EXPECT_TRUE(page->isDirty());
}

// The save button is visible on the company tab and hidden on the two others visited here. The dot
// and the button follow a comparison with the loaded values, not a flag set by the first edit, so
// undoing an edit by hand clears both.
TEST_F(SettingsPageTest, HeaderActionAndDotFollowTheForm)
{
    open();
    EXPECT_EQ(page->selectedTab(), SettingsTab::general);
    EXPECT_FALSE(saveButton()->isVisible());
    click(QStringLiteral("tabSecurity"));
    ASSERT_TRUE(waitUntil([this] { return page->selectedTab() == SettingsTab::security; }));
    EXPECT_FALSE(saveButton()->isVisible());
    click(QStringLiteral("tabCompany"));
    ASSERT_TRUE(waitUntil([this] { return page->selectedTab() == SettingsTab::company; }));
    EXPECT_TRUE(saveButton()->isVisible());

    auto* companyTab = find<QWidget>(QStringLiteral("tabCompany"));
    EXPECT_FALSE(companyTab->property("unsavedDot").toBool());
    auto* securityTab = find<QWidget>(QStringLiteral("tabSecurity"));
    // Both places are taken before the edit. The security tab stands to the right of the company
    // tab, so it would be pushed if that one grew.
    const QRect companyPlace = companyTab->geometry();
    const QRect securityPlace = securityTab->geometry();
    type(QStringLiteral("addressEdit"), QStringLiteral("ul. Długa 5"));
    EXPECT_TRUE(companyTab->property("unsavedDot").toBool());
    // The dot takes room the tab always had: no tab grows or moves.
    QCoreApplication::processEvents();
    EXPECT_EQ(companyTab->geometry(), companyPlace);
    EXPECT_EQ(securityTab->geometry(), securityPlace);
    // Typed back to what was loaded, the form is unchanged again.
    type(QStringLiteral("addressEdit"), QString());
    EXPECT_FALSE(companyTab->property("unsavedDot").toBool());
    EXPECT_EQ(saveButton()->text(), QStringLiteral("Zapisz zmiany"));
    EXPECT_FALSE(saveButton()->isEnabled());
}

// With the table renamed, the load's query fails and SQLite's error names the missing table, which
// is what the details are searched for. The content must be hidden meanwhile, so that no empty
// form is offered for editing.
TEST_F(SettingsPageTest, ShowsALoadFailureWithARetry)
{
    execute(QStringLiteral("ALTER TABLE company_profiles RENAME TO company_profiles_hidden"));
    page = host(new SettingsPage(*services));
    ASSERT_TRUE(waitUntil([this] { return page->loadError().has_value(); }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("errorMessage"))->text(),
              QStringLiteral("Nie udało się wczytać ustawień."));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("errorDetails"))->text().contains(u"company_profiles"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("settingsContent"))->isVisible());

    execute(QStringLiteral("ALTER TABLE company_profiles_hidden RENAME TO company_profiles"));
    // The row is added after the failure, so the name shown at the end can have come only from the
    // read that the retry started.
    execute(
        QStringLiteral("INSERT INTO company_profiles (company_name, updated_at) VALUES "
                       "('Auto-Serwis', 0)"));
    click(QStringLiteral("errorRetry"));
    // Both conditions together mean that the new load has ended and ended without an error.
    ASSERT_TRUE(waitUntil([this] { return !page->isLoading() && !page->loadError(); }));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("settingsContent"))->isVisible());
    EXPECT_EQ(edit(QStringLiteral("companyNameEdit"))->text(), QStringLiteral("Auto-Serwis"));
}

// A scheme is added where none was typed, and a typed one is kept, so http does not become https.
// Blank text gives no value at all, which keeps an empty string out of the row.
TEST(SettingsChecks, WebsiteForStorage)
{
    struct Case {
        const char* typed;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"www.nowak.pl", QStringLiteral("https://www.nowak.pl")},
        {" http://nowak.pl ", QStringLiteral("http://nowak.pl")},
        {"https://nowak.pl/kontakt", QStringLiteral("https://nowak.pl/kontakt")},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings::websiteForStorage(QString::fromLatin1(c.typed)), c.stored) << c.typed;
    }
}

// The centred column stands at the same x on every tab, whether its tab
// needs a scroll bar or not.
TEST_F(SettingsPageTest, TheColumnKeepsItsPlaceOnEveryTab)
{
    // The entries are written before the page opens, each one awaited, so the page finds the whole
    // log when it loads.
    store::AuditLog log(*db, *clock);
    for (int i = 0; i < 30; ++i) {
        await(log.record(*db, store::AuditAction::backedUp, QStringLiteral("Backup"),
                         QStringLiteral("/media/pendrive/kopia-%1").arg(i), QString()));
    }
    open();
    const char* const tabs[] = {"tabGeneral", "tabCompany", "tabSecurity", "tabBackup"};
    for (const QSize size : {QSize(1100, 680), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        // Begun anew for each window size, since a centred column stands elsewhere in a wider
        // window; the first tab sets the place and the others are compared with it.
        std::optional<int> x;
        QStringList withBar;
        for (const char* tab : tabs) {
            SCOPED_TRACE(tab);
            click(QString::fromLatin1(tab));
            ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 0; }));
            // A position read during a tab's animation would be one of its intermediate places, so
            // the posted events and the motion have to be over before anything is measured.
            test::deliverPosted();
            ASSERT_TRUE(waitUntil([this] { return test::motionDone(navigator.get()); }));
            QWidget* column = nullptr;
            // Several tabs may hold a column of this name, so the visible one is taken.
            for (QWidget* w : navigator->findChildren<QWidget*>(QStringLiteral("settingsColumn"))) {
                if (w->isVisible()) {
                    column = w;
                }
            }
            ASSERT_TRUE(column);
            // Going up from the column: the widget that is scrolled, the viewport, the scroll
            // area. Another layer in between makes the cast give null, and the ASSERT below then
            // stops the test.
            auto* scroll =
                qobject_cast<QScrollArea*>(column->parentWidget()->parentWidget()->parentWidget());
            ASSERT_TRUE(scroll);
            if (scroll->verticalScrollBar()->isVisible()) {
                withBar << QString::fromLatin1(tab);
            }
            const int at = column->mapTo(navigator.get(), QPoint()).x();
            if (!x) {
                x = at;
            }
            EXPECT_EQ(at, *x);
        }
        if (size.width() == 1100) {
            // The case that matters: some tabs scroll and some do not.
            EXPECT_FALSE(withBar.isEmpty());
            // There are four tabs, so fewer than 4 means that at least one has no scroll bar.
            // Without both kinds, equal positions would prove nothing about the bar.
            EXPECT_LT(withBar.size(), 4) << withBar.join(u' ').toStdString();
        }
    }
}

// Fills the page with long, realistic values and checks each tab for clipped texts, then the logo
// row, the footer field and the question on leaving. The pictures taken on the way get their names
// from the table of tabs.
TEST_F(SettingsPageTest, RendersEveryTabWithoutClippedTexts)
{
    store::AuditLog log(*db, *clock);
    for (int i = 0; i < 10; ++i) {
        await(log.record(*db, store::AuditAction::backedUp, QStringLiteral("Backup"),
                         QStringLiteral("/media/pendrive/kopia-%1").arg(i),
                         QStringLiteral("Zdjęć: %1").arg(i * 7)));
        // Sets the entries an hour apart, so that they do not all carry the same time.
        clock->advanceSecs(3600);
    }
    execute(QStringLiteral(
        "INSERT INTO company_profiles (company_name, address_line, tax_id, phone, email, "
        "website_url, updated_at) VALUES ('Auto-Serwis Brzozal sp. z o.o.', 'ul. Przykładowa 1, "
        "00-001 Miasto', '123-456-32-18', '+48 600 100 200', 'biuro@brzozal.pl', "
        "'https://www.brzozal.pl', 0)"));
    open();
    const std::pair<const char*, const char*> tabs[] = {
        {"tabGeneral", "ogolne"},
        {"tabCompany", "firma"},
        {"tabSecurity", "bezpieczenstwo"},
        {"tabBackup", "kopia"},
    };
    for (const auto& [tab, file] : tabs) {
        SCOPED_TRACE(tab);
        click(QString::fromLatin1(tab));
        ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 0; }));
        if (QString::fromLatin1(tab) == u"tabCompany") {
            type(QStringLiteral("taxIdEdit"), QStringLiteral("123"));  // an error under a field
        }
        test::deliverPosted();
        test::expectNothingClipped(find<QWidget>(QStringLiteral("settingsContent")));
        shot(QString::fromLatin1(file));
        if (QString::fromLatin1(tab) == u"tabCompany") {
            // Puts back the stored number. Left at "123", the form would be changed, and the click
            // on the next tab would open the question, so the wait for depth 0 would fail.
            type(QStringLiteral("taxIdEdit"), QStringLiteral("123-456-32-18"));
        }
    }

    // The logo row with a picked image, and the question on leaving the tab.
    click(QStringLiteral("tabCompany"));
    ASSERT_TRUE(waitUntil([this] { return page->selectedTab() == SettingsTab::company; }));
    QImage logo(240, 80, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xF5, 0x9E, 0x0B));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(4, 4, 72, 72));
        // Text is drawn with the pen, so the NoPen set for the ellipse has to be replaced or the
        // word would not appear.
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(26);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(90, 0, 150, 80), Qt::AlignVCenter, QStringLiteral("BRZOZAL"));
    }
    const QString logoFile = outsidePath(QStringLiteral("brzozal.png"));
    ASSERT_TRUE(logo.save(logoFile));
    pick(logoFile);
    // The scroll bar limits the value to its maximum, so 10000 simply means the bottom, where the
    // logo row can be seen.
    find<QWidget>(QStringLiteral("companyTab"))
        ->findChild<QScrollArea*>()
        ->verticalScrollBar()
        ->setValue(10000);
    test::deliverPosted();
    test::expectNothingClipped(find<QWidget>(QStringLiteral("settingsContent")));
    // One line of footer fits without a scroll bar; the field grows to two lines, then scrolls.
    auto* footer = find<QPlainTextEdit>(QStringLiteral("footerEdit"));
    // The height with one line is the measure for the next steps: two lines must make the field
    // taller without a scroll bar, and four lines must keep the two-line height and bring the bar.
    const int oneLine = footer->height();
    EXPECT_FALSE(footer->verticalScrollBar()->isVisible());
    footer->setPlainText(QStringLiteral("Pierwsza linia\nDruga linia"));
    // The field fits itself after the document's layout, which may take a
    // few turns of the event loop on a slow machine.
    EXPECT_TRUE(waitUntil(
        [&] { return footer->height() > oneLine && !footer->verticalScrollBar()->isVisible(); }));
    const int twoLines = footer->height();
    footer->setPlainText(QStringLiteral("1\n2\n3\n4"));
    EXPECT_TRUE(waitUntil([&] {
        return footer->verticalScrollBar()->isVisible() && footer->height() == twoLines;
    })) << footer->height()
        << " instead of " << twoLines;
    footer->setPlainText(
        QStringLiteral("Protokół sporządzony w dwóch jednobrzmiących egzemplarzach."));
    shot(QStringLiteral("firma-logo"));
    // The picked logo and the new footer are unsaved, so leaving the tab opens the question, which
    // is then checked for clipped texts once its animation is over.
    click(QStringLiteral("tabGeneral"));
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
    test::deliverPosted();
    ASSERT_TRUE(waitUntil([this] { return test::motionDone(navigator.get()); }));
    test::expectNothingClipped(find<QWidget>(QStringLiteral("unsavedChangesDialog")));
    shot(QStringLiteral("dialog-zmiany"));
}

}  // namespace

// Walks each tab by keyboard and compares the whole sequence of focused widgets, so a control that
// is missing, extra or out of place fails the test.
TEST_F(SettingsPageTest, TabFollowsTheReadingOrderOfEachTab)
{
    // From the tab bar, left to right, into the tab's own column (it scrolls
    // by keys) and its controls, top down.
    const QStringList bar{"tabGeneral", "tabCompany", "tabSecurity", "tabBackup"};
    struct Case {
        const char* tab;
        QStringList controls;
    };
    // The form is unchanged and has no logo, so the save button is disabled and the remove button
    // hidden; neither takes the focus, and neither is listed.
    const Case cases[] = {
        {"tabGeneral", {"generalColumn"}},
        {"tabCompany",
         {"companyColumn", "companyNameEdit", "addressEdit", "taxIdEdit", "phoneEdit", "emailEdit",
          "websiteEdit", "footerEdit", "logoPickButton"}},
        {"tabSecurity", {"securityColumn"}},
        {"tabBackup", {"backupColumn", "backupButton", "restoreButton"}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        click(QString::fromLatin1(c.tab));
        ASSERT_TRUE(waitUntil([&] { return find<QWidget>(c.tab)->isVisible(); }));
        test::deliverPosted();
        // Each walk starts from the first tab of the bar, whichever tab is selected, so one
        // expected pattern fits all the cases.
        find<QWidget>("tabGeneral")->setFocus(Qt::TabFocusReason);
        const QStringList order = test::walkTabOrder(page, page);
        // The starting widget is not reported first but last, when the walk comes round to it. For
        // the security tab the order is tabCompany, tabSecurity, tabBackup, securityColumn,
        // tabGeneral.
        EXPECT_EQ(order, bar.mid(1) + c.controls + bar.mid(0, 1)) << order.join(", ").toStdString();
    }
}
