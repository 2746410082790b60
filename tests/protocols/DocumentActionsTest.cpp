/*
 * Runs the actions on a protocol's documents: opening its stored PDF, sending it, and printing a
 * QR label for a vehicle. Each action is a task driven to its end with await(), after which a test
 * looks at what reached the fixture's opener or sharer and at the snackbar text the user would
 * see. The opener and sharer record their requests and can be told to fail, so no real viewer or
 * mail program is needed. The files are real ones on disk. Recorded requests and the snackbar
 * outlive a single call, so tests clear them, put in a placeholder, or count on from the earlier
 * calls.
 */
#include "protocols/ui/ProtocolScreens.h"
#include "protocols/ui/documents/DocumentActions.h"
#include "store/records/Companions.h"
#include "support/Await.h"
#include "support/PageFixture.h"
#include "support/RecordFactory.h"
#include "views/navigation/Snackbar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace welmora;
using namespace welmora::protocols;
using test::await;

namespace {

// A page standing for the screen that acts, over the services of the fixture.
class DocumentActions : public test::PageFixture {
protected:
    DocumentActions() : screen(host(new QWidget)) {}

    QWidget* screen;
};

const store::DateTime kNow = store::DateTime::local(2026, 3, 2, 9, 30);

// Only the PDF path varies between tests; nullopt leaves it unset, as for a protocol that has no
// document stored. The document number matters too, since the subject of the sent message is built
// from it.
store::Protocol closedProtocol(std::optional<QString> pdfPath)
{
    auto values = store::ProtocolsCompanion()
                      .setId(QStringLiteral("p1"))
                      .setCreatedAt(kNow)
                      .setUpdatedAt(kNow)
                      .setVehicleId(QStringLiteral("v1"))
                      .setClientId(QStringLiteral("c1"))
                      .setKind(store::ProtocolKind::issue)
                      .setStatus(store::ProtocolStatus::finalized)
                      .setDocumentNumber(QStringLiteral("WYD/2026/0001-0A1B2C3D"));
    if (pdfPath) {
        values.setPdfPath(*pdfPath);
    }
    return test::recordOf<store::Protocol>(values);
}

QString writeFile(const QString& path, const QByteArray& content = "%PDF-1.4")
{
    // QFile creates a missing file but not its missing folders, so these are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

TEST_F(DocumentActions, OpeningAStoredPdf)
{
    const QString stored =
        writeFile(dir.filePath(QStringLiteral("photos/2026/p1/WYD-2026-0001.pdf")));
    const QString missing = dir.filePath(QStringLiteral("photos/2026/p1/gone.pdf"));
    // Written with the same PDF bytes as the stored file, so its refusal below comes from the name
    // and not from the content.
    const QString notPdf = writeFile(dir.filePath(QStringLiteral("photos/2026/p1/podpis.png")));
    // Must live until the cases have run, since its destructor deletes the folder. The file in it
    // exists and ends in .pdf, which leaves its location as the only ground for turning it down.
    QTemporaryDir outside;
    const QString foreign = writeFile(QDir(outside.path()).filePath(QStringLiteral("x.pdf")));
    const PdfOpenTexts& details = detailsPdfOpenTexts();

    // An empty snackbar text in a case means that the action says nothing. The list of opened
    // files holds requests, not successes: with no viewer the path is still recorded and the error
    // follows.
    struct Case {
        const char* name;
        std::optional<QString> path;
        bool viewerStarts;
        QStringList opened;
        QString snackbar;
    };
    const Case cases[] = {
        {"no stored path", std::nullopt, true, {}, QString()},
        {"the stored document", stored, true, {stored}, QString()},
        {"a deleted document",
         missing,
         true,
         {},
         QStringLiteral("Plik PDF nie znajduje się już w lokalizacji: ") + missing +
             QStringLiteral(". Mógł zostać przeniesiony lub usunięty.")},
        {"no viewer",
         stored,
         false,
         {stored},
         QStringLiteral(
             "Nie udało się otworzyć pliku PDF: nie udało się uruchomić przeglądarki plików")},
        {"not a PDF",
         notPdf,
         true,
         {},
         QStringLiteral("Nie udało się otworzyć pliku PDF: to nie jest plik PDF protokołu")},
        {"outside the support directory", foreign, true, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener->opened.clear();
        opener->succeeds = c.viewerStarts;
        // The placeholder makes silence visible: if it is still there after the call, the action
        // showed no message of its own. It also wipes the message of the case before.
        views::Snackbar::show(screen, QStringLiteral("-"));
        await(openProtocolPdf(screen, *services, c.path, details));
        EXPECT_EQ(opener->opened, c.opened);
        const QString shown = views::Snackbar::currentText(screen);
        if (QString(c.name) == QStringLiteral("outside the support directory")) {
            // A stored path outside the support directory is never read: it
            // counts as a file that is no longer there.
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Plik PDF nie znajduje się już")))
                << shown.toStdString();
        } else {
            EXPECT_EQ(shown, c.snackbar.isEmpty() ? QStringLiteral("-") : c.snackbar);
        }
    }

    // The screen shown after closing words the missing file its own way.
    await(openProtocolPdf(screen, *services, missing, securedPdfOpenTexts()));
    // The path is the same as in the deleted document case; the wording changes only through the
    // texts passed in.
    EXPECT_EQ(views::Snackbar::currentText(screen),
              QStringLiteral("Plik PDF nie znajduje się w: ") + missing);
}

TEST_F(DocumentActions, SendingAStoredPdf)
{
    const QString stored =
        writeFile(dir.filePath(QStringLiteral("photos/2026/p1/WYD-2026-0001-0A1B2C3D.pdf")));
    int marks = 0;
    int clears = 0;
    auto mark = [&marks] {
        ++marks;
    };
    auto clear = [&clears] {
        ++clears;
    };

    await(sendProtocolPdf(screen, *services, closedProtocol(std::nullopt), mark, clear));
    EXPECT_TRUE(sharer->shared.isEmpty());
    // Neither count can be negative, so a sum of 0 proves that both callbacks stayed unused.
    EXPECT_EQ(marks + clears, 0);

    await(sendProtocolPdf(screen, *services,
                          closedProtocol(dir.filePath(QStringLiteral("photos/gone.pdf"))), mark,
                          clear));
    EXPECT_EQ(views::Snackbar::currentText(screen),
              QStringLiteral("Plik PDF nie jest już dostępny na dysku."));
    // The missing file is noticed before the sending is marked, so there is nothing to clear
    // afterwards either.
    EXPECT_EQ(marks + clears, 0);

    await(sendProtocolPdf(screen, *services, closedProtocol(stored), mark, clear));
    ASSERT_EQ(sharer->shared.size(), 1);
    EXPECT_EQ(sharer->shared[0].path, stored);
    EXPECT_EQ(QFileInfo(sharer->shared[0].path).fileName(),
              QStringLiteral("WYD-2026-0001-0A1B2C3D.pdf"));
    // The subject keeps the slashes of the document number, while the file name has hyphens in
    // their place.
    EXPECT_EQ(sharer->shared[0].subject, QStringLiteral("Protokół WYD/2026/0001-0A1B2C3D"));
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(clears, 1);

    sharer->succeeds = false;
    await(sendProtocolPdf(screen, *services, closedProtocol(stored), mark, clear));
    EXPECT_EQ(
        views::Snackbar::currentText(screen),
        QStringLiteral(
            "Nie udało się otworzyć okna wysyłki: nie udało się uruchomić programu pocztowego"));
    // A failed send runs both callbacks as well, taking each count from 1 to 2. Without the clear
    // on this path the protocol would stay marked after an error.
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(clears, 2);
}

TEST_F(DocumentActions, PrintingALabelWritesANewFileAndOpensIt)
{
    const store::Vehicle vehicle = test::recordOf<store::Vehicle>(
        store::VehiclesCompanion::insert(QStringLiteral("5d3e8f1a-2b4c-4d6e-8f0a-1b2c3d4e5f60"),
                                         kNow, kNow, QStringLiteral("WX 12345")));
    await(printVehicleQrLabel(screen, *services, vehicle));
    ASSERT_EQ(opener->opened.size(), 1);
    const QFileInfo label(opener->opened.front());
    EXPECT_EQ(label.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The space in the plate becomes an underscore. Only the start of the name is compared, as
    // more follows the last hyphen.
    EXPECT_TRUE(label.fileName().startsWith(QStringLiteral("etykieta-qr-WX_12345-")));
    QFile file(label.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    // The label goes to the system's temporary folder, not to the fixture's own, so the test has
    // to delete it itself.
    file.remove();

    // A viewer that does not start: the label stays written, the user is told.
    opener->succeeds = false;
    await(printVehicleQrLabel(screen, *services, vehicle));
    EXPECT_EQ(
        views::Snackbar::currentText(screen),
        QStringLiteral(
            "Nie udało się wygenerować etykiety: nie udało się uruchomić przeglądarki plików"));
    ASSERT_EQ(opener->opened.size(), 2);
    // remove() succeeds only for a file that exists, so this both cleans up and proves that the
    // label was written although the viewer failed.
    EXPECT_TRUE(QFile::remove(opener->opened.back()));

    // A screen closed while the label is being built is told nothing. The
    // label is built on the pool, and on a busy core it can be done before
    // the call even waits for it: the call then ends at once, while the
    // screen is still there, and rightly tells it. Such a try says nothing of
    // a closed screen, so it is made again until the call is still waiting
    // when the screen closes.
    for (int tries = 1;; ++tries) {
        views::Snackbar::show(screen, QStringLiteral("-"));
        // A child of the screen, so it can be deleted alone while the snackbar is still read
        // through the screen that remains.
        auto* details = new QWidget(screen);
        details->show();
        auto task = printVehicleQrLabel(details, *services, vehicle);
        // Has to be read before the widget is deleted and before the task is moved into await(),
        // which runs it to the end.
        const bool stillBuilding = !task.isReady();
        delete details;
        await(std::move(task));
        // Two labels were opened above, so the first try makes three. The label reaches the opener
        // even when its screen is gone; only the message is dropped.
        ASSERT_EQ(opener->opened.size(), qsizetype(2 + tries));
        EXPECT_TRUE(QFile::remove(opener->opened.back()));
        if (stillBuilding) {
            EXPECT_EQ(views::Snackbar::currentText(screen), QStringLiteral("-"));
            break;
        }
        ASSERT_LT(tries, 20) << "the label was always built before the call waited for it";
    }
}

}  // namespace

namespace {

// The entrance other screens use opens the same way: only the stored PDF.
TEST_F(DocumentActions, TheOpenPdfEntranceOpensOnlyAStoredPdf)
{
    const QString stored =
        writeFile(dir.filePath(QStringLiteral("photos/2026/p1/WYD-2026-0001.pdf")));
    // Also has PDF bytes, so the name alone makes it refused.
    const QString script = writeFile(dir.filePath(QStringLiteral("photos/2026/p1/run.sh")));
    ProtocolScreens screens(*services);
    await(screens.openPdf(screen, stored));
    await(screens.openPdf(screen, script));
    // Both calls share one opener, so a single entry shows that the script never reached it.
    EXPECT_EQ(opener->opened, QStringList{stored});
    EXPECT_EQ(views::Snackbar::currentText(screen),
              QStringLiteral("Nie udało się otworzyć pliku PDF: to nie jest plik PDF protokołu"));
}

}  // namespace
