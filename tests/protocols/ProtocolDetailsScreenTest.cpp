/*
 * Opens the details screen of protocols in various states and checks what it shows, which actions
 * it offers and what those actions change in the database. Rows are made through the repositories
 * or inserted directly, then the screen is opened and waited for until it shows a number or an
 * error. Later steps press buttons by name and wait for the dialog, the wizard or the reload that
 * follows. Lookups count only widgets visible within the navigator, because closed or covered
 * pages may still exist in the tree.
 */
#include "fleet/ui/FleetScreens.h"
#include "protocols/core/pdf/PdfText.h"
#include "protocols/ui/AmendmentDialog.h"
#include "protocols/ui/PhotoTile.h"
#include "protocols/ui/ProtocolDetailsScreen.h"
#include "protocols/ui/ProtocolWizard.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/TestPictures.h"
#include "support/TextFit.h"
#include "views/async/Spawn.h"
#include "views/widgets/StatusPill.h"

#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

using namespace welmora;
using protocols::ProtocolDetailsScreen;
using store::DateTime;
using test::await;
using test::waitUntil;

namespace {

// Provides one client, one vehicle and a base page on which screens are opened. The helpers make a
// draft, close it, open its details and find what is shown there.
class ProtocolDetailsTest : public test::PageFixture {
protected:
    test::RecordingProtocolEntrances* entrances = nullptr;
    QWidget* base = nullptr;

    ProtocolDetailsTest()
    {
        // The plain pointer is taken before the recorder is moved into the services, which own it
        // from then on. It lets a test read the recorded calls and must not be deleted here.
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        entrances = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        const DateTime t = clock->now();
        // The client and the vehicle are inserted as rows with the fixed ids "c1" and "v1", on
        // which issueDraft() and the directly inserted protocols rely.
        auto client = store::ClientsCompanion::insert("c1", t, t, "Anna Nowak");
        client.setPhone("600 100 200");
        await(store::insertRow(*db, client));
        auto vehicle = store::VehiclesCompanion::insert("v1", t, t, "WX 12345");
        vehicle.setMake("Skoda").setModel("Octavia").setProductionYear(2021);
        await(store::insertRow(*db, vehicle));
        // The details are opened on top of this page. With the base alone the navigator's depth is
        // 0, with the details open it is 1.
        base = host(new QWidget);
    }

    // Returns the draft as it is after the update, with the mileage, fuel level and notes that the
    // tests look for on the screen.
    store::Protocol issueDraft()
    {
        const store::Protocol draft = await(services->protocols.createIssueDraft("c1", "v1"));
        store::DraftConditions conditions;
        conditions.mileageKm = 45210;
        conditions.fuelLevel = QStringLiteral("3/4");
        conditions.equipmentNotes = QStringLiteral("Trójkąt, gaśnica");
        const store::Protocol saved =
            await(services->protocols.updateDraft(draft.id(), conditions));
        return saved;
    }

    // Closes a draft through the repository, with its signature image and PDF.
    store::Protocol close(const store::Protocol& draft)
    {
        // The path of the PDF is spelled out again in the test that opens it, so the two must be
        // changed together.
        const QString folder = dir.filePath("photos/2026/" + draft.id() + "/");
        test::writeFileBytes(folder + "podpis.png", "png");
        test::writeFileBytes(folder + "protokol.pdf", "%PDF-1.4");
        return await(services->protocols.finalize(draft.id(),
                                                  store::SignaturePngPath(folder + "podpis.png"),
                                                  store::PdfPath(folder + "protokol.pdf")));
    }

    // Returns the visible details screen once it has loaded, either with its document number or
    // with its error. A wait that runs out is recorded as a failure, and the result may then be
    // null.
    ProtocolDetailsScreen* open(const QString& id)
    {
        // A screen closed before is gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Started without waiting for its end, so the test can go on to work with the screen it
        // opens.
        views::spawn(base, ProtocolDetailsScreen::open(base, *services, id));
        ProtocolDetailsScreen* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // Cleared on each poll, so a screen found earlier and hidden or destroyed since is not
            // kept.
            screen = nullptr;
            for (auto* candidate : navigator->findChildren<ProtocolDetailsScreen*>()) {
                if (candidate->isVisibleTo(navigator.get())) {
                    screen = candidate;
                }
            }
            return screen && !screen->isLoading() &&
                   (shown("detailsNumber") || shown("detailsError"));
        }));
        return screen;
    }

    // Finds a widget by name that is visible within the navigator, or returns null. Null therefore
    // also means present but hidden, which is what the negative checks want.
    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : navigator->findChildren<T*>(name)) {
            if (w->isVisibleTo(navigator.get())) {
                return w;
            }
        }
        return nullptr;
    }

    // The names come in the order of this list and not of the layout, so expected lists have to be
    // written in the same order.
    QStringList buttons() const
    {
        QStringList names;
        for (const char* name :
             {"continueDraftButton", "openPdfButton", "startReturnButton", "amendButton"}) {
            if (shown(name)) {
                names << name;
            }
        }
        return names;
    }

    // Compares the whole text of a label. Text that is just a part of a longer label is not found;
    // showsLabelStarting() serves where the end of the text varies.
    bool showsLabel(const QString& text) const
    {
        for (QLabel* label : navigator->findChildren<QLabel*>()) {
            if (label->isVisibleTo(navigator.get()) && label->text() == text) {
                return true;
            }
        }
        return false;
    }

    bool showsLabelStarting(const QString& text) const
    {
        for (QLabel* label : navigator->findChildren<QLabel*>()) {
            if (label->isVisibleTo(navigator.get()) && label->text().startsWith(text)) {
                return true;
            }
        }
        return false;
    }

    // The section titles as a person reads them (they are shown in capitals).
    bool showsSection(const QString& title) const { return showsLabel(QLocale().toUpper(title)); }

    // Waits for the button to be visible and enabled, as actions are disabled while the screen is
    // busy. A failed assertion leaves only this function, so the calling test continues unless it
    // checks for that.
    void press(const QString& name)
    {
        EXPECT_TRUE(waitUntil([&] {
            auto* b = shown<QAbstractButton>(name);
            return b && b->isEnabled();
        }));
        // Looked up again after the wait, so that the click goes to the widget that exists now.
        auto* button = shown<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(ProtocolDetailsTest, ADraftOffersOnlyToContinueIt)
{
    const store::Protocol draft = issueDraft();
    ProtocolDetailsScreen* screen = open(draft.id());
    ASSERT_TRUE(screen);
    EXPECT_EQ(shown<QLabel>("detailsNumber")->text(), draft.documentNumber());
    // Comparing the whole list also proves that the PDF, the return and the amendment are not
    // offered for a draft.
    EXPECT_EQ(buttons(), QStringList{"continueDraftButton"});
    EXPECT_FALSE(shown("integrityBanner"));
    EXPECT_TRUE(showsLabel("Utworzono"));
    EXPECT_FALSE(showsLabel("Zamknięto"));
    EXPECT_TRUE(showsLabel("45210 km"));
    EXPECT_TRUE(showsLabel("Trójkąt, gaśnica"));
    EXPECT_TRUE(showsLabel("Skoda Octavia"));
    EXPECT_TRUE(showsLabel("2021"));
    // A handover without photos says so.
    EXPECT_TRUE(shown("detailsNoPhotos"));
    EXPECT_TRUE(showsLabel("Brak zdjęć"));
    EXPECT_TRUE(showsSection("Dokumentacja fotograficzna (0)"));
    EXPECT_FALSE(shown("detailsComparison"));
}

TEST_F(ProtocolDetailsTest, ContinuingTheDraftDisablesTheActionsUntilTheWizardCloses)
{
    const store::Protocol draft = issueDraft();
    ProtocolDetailsScreen* screen = open(draft.id());
    press("continueDraftButton");
    ASSERT_TRUE(waitUntil([&] { return shown("protocolWizard") != nullptr; }));
    EXPECT_TRUE(screen->isBusy());
    // Searched by name without regard to visibility, since the wizard now lies over the details
    // screen.
    EXPECT_FALSE(navigator->findChild<QPushButton*>("continueDraftButton")->isEnabled());

    // The draft is changed meanwhile; the screen shows it once the wizard is gone.
    store::DraftConditions conditions;
    // Differs from the 45210 km the draft was made with, so the new label can come only from
    // loading the draft again.
    conditions.mileageKm = 50000;
    const store::Protocol saved = await(services->protocols.updateDraft(draft.id(), conditions));
    Q_UNUSED(saved);
    QWidget* wizard = shown("protocolWizard");
    ASSERT_TRUE(views::popNoResult(wizard));
    // The end of the busy state and the new mileage are awaited together: the wizard's closing
    // alone does not show that the fresh data has arrived.
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy() && showsLabel("50000 km"); }));
    EXPECT_TRUE(shown<QPushButton>("continueDraftButton")->isEnabled());
}

TEST_F(ProtocolDetailsTest, ADraftDiscardedInTheWizardClosesTheScreenWithASnackBar)
{
    // Opens the draft's wizard from its details and leaves it with `choice`.
    auto leaveThroughTheWizard = [&](const char* choice) {
        press("continueDraftButton");
        // The wizard must be visible and at its first step before its close button is pressed.
        ASSERT_TRUE(waitUntil([&] {
            auto* wizard = navigator->findChild<protocols::ProtocolWizard*>();
            return wizard && wizard->isVisible() && wizard->state().step() == 1;
        }));
        press("wizardClose");
        ASSERT_TRUE(waitUntil([&] { return shown("leaveDraftDialog") != nullptr; }));
        press(choice);
    };

    const store::Protocol draft = issueDraft();
    open(draft.id());
    // Assertions inside the lambda end only the lambda. This wrapper ends the test as well if one
    // of them failed.
    ASSERT_NO_FATAL_FAILURE(leaveThroughTheWizard("leaveDiscard"));
    // Depth 0 means that both the wizard and the details screen below it have closed.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_EQ(snackbar(),
              "Szkic " + draft.documentNumber() + " został usunięty razem ze zdjęciami.");
    // The details must not try to load the discarded draft, which would end in the load error
    // instead of the snack bar.
    EXPECT_FALSE(showsLabel("Nie udało się wczytać protokołu."));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM protocols"), QStringList{"0"});

    // Kept, the draft is shown again.
    const store::Protocol other = issueDraft();
    ProtocolDetailsScreen* screen = open(other.id());
    ASSERT_NO_FATAL_FAILURE(leaveThroughTheWizard("leaveKeep"));
    // The details screen loads the kept draft again.
    EXPECT_TRUE(waitUntil([&] {
        // Depth 1 tells that the wizard is gone while the details remain, in contrast to the
        // discarded draft above.
        return navigator->depth() == 1 && !screen->isBusy() && shown("detailsNumber") != nullptr;
    }));
}

TEST_F(ProtocolDetailsTest, AClosedHandoverStillOutOffersTheReturnAndThePdf)
{
    const store::Protocol closed = close(issueDraft());
    ProtocolDetailsScreen* screen = open(closed.id());
    EXPECT_EQ(buttons(), (QStringList{"openPdfButton", "startReturnButton", "amendButton"}));
    EXPECT_EQ(shown<QLabel>("integrityTitle")->text(), "Integralność potwierdzona");
    EXPECT_TRUE(showsLabel("Zamknięto"));
    shot("protocol-details");

    press("openPdfButton");
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.isEmpty(); }));
    // The opener receives the very path that was stored when the protocol was closed.
    EXPECT_EQ(opener->opened,
              QStringList{dir.filePath("photos/2026/" + closed.id() + "/protokol.pdf")});

    press("startReturnButton");
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    // The entrance is a recorder: it notes the request, and the test creates the return itself
    // below.
    EXPECT_EQ(entrances->calls, QStringList{"return " + closed.id()});

    // Once a return is begun the handover is no longer out.
    const store::Protocol started = await(services->protocols.createReturnDraft(closed.id()));
    Q_UNUSED(started);
    // The screen is left and opened anew, so its actions are worked out from the state after the
    // return was begun.
    ASSERT_TRUE(navigator->pop());
    open(closed.id());
    EXPECT_EQ(buttons(), (QStringList{"openPdfButton", "amendButton"}));
}

TEST_F(ProtocolDetailsTest, TheContentStandsInOneColumnInTheMiddleAtEveryWidth)
{
    // From a screen narrower than the smallest window (the details stand
    // beside no sidebar) to a wide one: the column fills what the
    // margins leave up to its maximum, and a wider window centres it.
    // The title bar keeps the document number whole: where the three
    // actions do not fit beside it, they show their icon and tell their
    // text in the tooltip.
    const struct {
        int width;
        int columnWidth;
        bool actionsWithText;
    } windows[] = {
        {900, 900 - 64, false}, {1100, 1100 - 64, true}, {1280, 1100, true}, {1920, 1100, true}};
    const store::Protocol closed = close(issueDraft());
    open(closed.id());
    // The same open screen is resized from narrow to wide, so the actions also have to regain
    // their texts when there is room again.
    for (const auto& w : windows) {
        SCOPED_TRACE(w.width);
        navigator->resize(w.width, 800);
        QWidget* column = shown("detailsColumn");
        ASSERT_TRUE(column);
        // The margins take 64 pixels in all: a window of 900 leaves 836 and one of 1100 leaves
        // 1036. At 1280 there would be 1216, so the maximum of 1100 applies.
        ASSERT_TRUE(waitUntil([&] { return column->width() == w.columnWidth; })) << column->width();
        QWidget* titleBar = shown("detailsNumber")->parentWidget();
        test::expectNoTextCut(titleBar, "title bar at " + std::to_string(w.width));
        int withText = 0;
        for (const char* name : {"openPdfButton", "startReturnButton", "amendButton"}) {
            auto* action = shown<QPushButton>(name);
            ASSERT_TRUE(action) << name;
            EXPECT_FALSE(action->icon().isNull()) << name;
            EXPECT_FALSE(action->accessibleName().isEmpty()) << name;
            // Exactly one of the two is empty: an action shows its text or, reduced to its icon,
            // tells it in the tooltip, but not both.
            EXPECT_NE(action->text().isEmpty(), action->toolTip().isEmpty()) << name;
            withText += action->text().isEmpty() ? 0 : 1;
        }
        // Counts as shown with text only if all three are. One action reduced to its icon already
        // makes this false.
        EXPECT_EQ(withText == 3, w.actionsWithText) << withText;
        // The primary action is the last to give way.
        EXPECT_FALSE(shown<QPushButton>("startReturnButton")->text().isEmpty());
        const QPoint left = column->mapTo(navigator.get(), QPoint());
        // At 1280 a column of 1100 leaves 180, so 90 on either side. One pixel of difference is
        // allowed for an odd remainder.
        const int rightGap = w.width - (left.x() + column->width());
        EXPECT_LE(std::abs(left.x() - rightGap), 1) << left.x() << " / " << rightGap;
        // The cards take the column's whole width.
        for (const char* card : {"detailsStateCard", "integrityBanner"}) {
            QWidget* c = shown(card);
            ASSERT_TRUE(c) << card;
            EXPECT_EQ(c->width(), column->width()) << card;
        }
        shot(QStringLiteral("protocol-details-%1").arg(w.width));
    }
}

TEST_F(ProtocolDetailsTest, AProtocolClosedBeforeSealsWithoutAPdfPath)
{
    // Closed by an earlier program version: no seal, no stored PDF.
    const DateTime t = clock->now();
    // Inserted directly and not closed through the repository, since finalize() would give the
    // protocol a seal and a PDF path.
    auto row = store::ProtocolsCompanion::insert(
        "old", t, t, "v1", "c1", store::ProtocolKind::issue, "WYD/2025/0001-0A1B2C3D");
    row.setStatus(store::ProtocolStatus::finalized).setFinalizedAt(t);
    await(store::insertRow(*db, row));
    open("old");
    // Without a stored path there is no PDF to open, so that button is absent, while the return
    // and the amendment are still offered.
    EXPECT_EQ(buttons(), (QStringList{"startReturnButton", "amendButton"}));
    EXPECT_EQ(shown<QLabel>("integrityTitle")->text(),
              "Dokument sprzed wdrożenia podpisu cyfrowego");
}

TEST_F(ProtocolDetailsTest, AReturnComparesWithItsHandover)
{
    const store::Protocol draft = issueDraft();
    // The marker is added while the handover is a draft. The return later shows it as damage that
    // was there at the handover.
    const store::DamageMarker marker = await(services->damageMarkers.addMarker(
        draft.id(), store::DamageView::left, store::DamageKind::scratch, 0.4, 0.5, std::nullopt));
    Q_UNUSED(marker);
    const store::Protocol issue = close(draft);
    const store::Protocol back = await(services->protocols.createReturnDraft(issue.id()));
    open(back.id());
    // A return shows the comparison in place of the photo grid and of the note about missing
    // photos, even though neither side has a photo here.
    EXPECT_TRUE(shown("detailsComparison"));
    EXPECT_FALSE(shown("detailsPhotoGrid"));
    EXPECT_FALSE(shown("detailsNoPhotos"));
    EXPECT_TRUE(showsSection("Porównanie: wydanie " + issue.documentNumber() + " → zwrot " +
                             back.documentNumber()));
    ASSERT_TRUE(shown("detailsSchema"));
    EXPECT_TRUE(showsLabelStarting("Było przy wydaniu (" + issue.documentNumber() + ")"));
    EXPECT_EQ(shown<views::StatusPill>("detailsKind")->text(), "Zwrot");
    shot("protocol-details-return");
}

TEST_F(ProtocolDetailsTest, AFailedLoadCanBeRetried)
{
    // No row has this id yet, so the first load fails.
    open("p-late");
    ASSERT_TRUE(shown("detailsError"));
    EXPECT_TRUE(showsLabel("Nie udało się wczytać protokołu."));
    // With no protocol loaded there is no number for the title, and a general word stands in its
    // place.
    EXPECT_TRUE(showsLabel("Protokół"));
    const DateTime t = clock->now();
    // The row appears while the error is shown. The retry on the same screen has to find it
    // without being opened again.
    await(store::insertRow(*db, store::ProtocolsCompanion::insert("p-late", t, t, "v1", "c1",
                                                                  store::ProtocolKind::issue,
                                                                  "WYD/2026/0042-0A1B2C3D")));
    press("errorRetry");
    ASSERT_TRUE(waitUntil([&] { return shown("detailsNumber") != nullptr; }));
    EXPECT_FALSE(shown("detailsError"));
}

TEST_F(ProtocolDetailsTest, AnAmendmentIsWrittenSealedAndShown)
{
    const store::Protocol closed = close(issueDraft());
    open(closed.id());
    press("amendButton");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") != nullptr; }));
    shot("amendment-dialog");

    // Blank fields keep the dialog open with their messages and texts.
    auto* person = shown<QLineEdit>("amendmentPerson");
    // These pointers stay usable across the refused save because the dialog remains open with the
    // same fields.
    auto* reason = shown<QLineEdit>("amendmentReason");
    auto* description = shown<QPlainTextEdit>("amendmentDescription");
    // Spaces alone count as blank, so this field gets its message just like the two left empty.
    QTest::keyClicks(person, "   ");
    press("amendmentSave");
    EXPECT_TRUE(shown("amendmentDialog"));
    EXPECT_EQ(shown<QLabel>("amendmentPersonProblem")->text(), "Podaj imię i nazwisko");
    EXPECT_EQ(shown<QLabel>("amendmentReasonProblem")->text(), "Podaj powód korekty");
    EXPECT_EQ(shown<QLabel>("amendmentDescriptionProblem")->text(), "Opisz zmianę");
    EXPECT_EQ(person->text(), "   ");
    shot("amendment-dialog-problems");

    // The spaces around the name are there to be removed: the label and the stored row below show
    // the name without them.
    person->setText(" Jan Kowalski ");
    reason->setText("pomyłka w odczycie przebiegu");
    description->setPlainText("przebieg 45 210 km, nie 4 521 km");
    press("amendmentSave");
    // The section's count changes only once the screen has loaded the protocol again, so the
    // checks after this read the new state.
    ASSERT_TRUE(waitUntil([&] { return showsSection("Korekty (1)"); }));
    EXPECT_EQ(snackbar(), "Korekta została dopisana do protokołu.");
    EXPECT_TRUE(showsLabel("Jan Kowalski"));
    EXPECT_TRUE(showsLabel("przebieg 45 210 km, nie 4 521 km"));
    EXPECT_EQ(shown<QLabel>("integrityTitle")->text(), "Integralność potwierdzona");
    EXPECT_EQ(shown<QLabel>("integrityMessage")->text(),
              "Łańcuch integralności kompletny i zweryfikowany (2 wpisy).");
    const store::IntegrityReport report = await(services->protocols.integrityStatus(closed.id()));
    EXPECT_EQ(report.status, store::ProtocolIntegrityStatus::valid);
    // One seal from the closing and one from the amendment.
    EXPECT_EQ(report.sealCount, 2);
    // Each row comes back as one string with its columns joined by a bar.
    EXPECT_EQ(rows("SELECT reason, changed_by_name FROM amendments"),
              QStringList{"pomyłka w odczycie przebiegu|Jan Kowalski"});
    shot("protocol-details-amended");
}

TEST_F(ProtocolDetailsTest, ARefusedOrCancelledAmendmentAddsNothing)
{
    const store::Protocol closed = close(issueDraft());
    open(closed.id());

    press("amendButton");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") != nullptr; }));
    press("amendmentCancel");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") == nullptr; }));

    // Trimmed it would fit; as typed it is one character too long. The
    // field holds no more than that, so the refusal is forced past it here:
    // it stays in the dialog, with every text as typed.
    press("amendButton");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") != nullptr; }));
    shown<QLineEdit>("amendmentPerson")->setText("Jan");
    // The higher limit lets the field take a text longer than the 5000 characters that can be
    // stored.
    shown<QLineEdit>("amendmentReason")->setMaxLength(10000);
    // 4999 letters and 2 spaces make 5001 characters, one over the limit, though just 4999 would
    // be left after trimming. The refusal shows that the length counts as typed.
    shown<QLineEdit>("amendmentReason")->setText(QString(4999, 'x') + "  ");
    shown<QPlainTextEdit>("amendmentDescription")->setPlainText("opis");
    press("amendmentSave");
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>("amendmentError") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("amendmentError")->text(),
              "Powód korekty jest za długie (maks. 5000 znaków).");
    EXPECT_TRUE(shown("amendmentDialog"));
    EXPECT_EQ(shown<QLineEdit>("amendmentPerson")->text(), "Jan");
    EXPECT_EQ(shown<QLineEdit>("amendmentReason")->text(), QString(4999, 'x') + "  ");
    EXPECT_EQ(shown<QPlainTextEdit>("amendmentDescription")->toPlainText(), "opis");
    EXPECT_TRUE(shown<QPushButton>("amendmentSave")->isEnabled());
    EXPECT_EQ(snackbar(), QString());
    // The refusal came before anything was written, and the earlier cancelled dialog left nothing
    // either.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM amendments"), QStringList{"0"});
    EXPECT_FALSE(showsLabelStarting("KOREKTY ("));
    shot("amendment-dialog-refused");

    // Shortened, it goes through; the line of the refusal went with the edit.
    QLineEdit* reason = shown<QLineEdit>("amendmentReason");
    // The caret goes to the end so that the backspace removes one trailing space and brings the
    // text to exactly 5000 characters, which is accepted.
    reason->setCursorPosition(static_cast<int>(reason->text().size()));
    QTest::keyClick(reason, Qt::Key_Backspace);
    EXPECT_FALSE(shown<QLabel>("amendmentError"));
    press("amendmentSave");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") == nullptr; }));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM amendments"), QStringList{"1"});
}

TEST_F(ProtocolDetailsTest, TheAmendmentFieldsTakeNoMoreThanIsStoredAndCountAsTyped)
{
    const store::Protocol closed = close(issueDraft());
    open(closed.id());
    press("amendButton");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") != nullptr; }));
    auto* person = shown<QLineEdit>("amendmentPerson");
    auto* reason = shown<QLineEdit>("amendmentReason");
    auto* description = shown<QPlainTextEdit>("amendmentDescription");
    EXPECT_EQ(shown<QLabel>("amendmentPersonCount")->text(), "0 / 300");

    // Pasted past the limit, typed at the limit: the field keeps what fits.
    const struct {
        const char* counter;
        int limit;
        QWidget* field;
        std::function<void(const QString&)> paste;
        std::function<QString()> text;
    } fields[] = {
        {"amendmentPersonCount", 300, person, [&](const QString& t) { person->insert(t); },
         [&] {
             return person->text();
         }},
        {"amendmentReasonCount", 5000, reason, [&](const QString& t) { reason->insert(t); },
         [&] {
             return reason->text();
         }},
        {"amendmentDescriptionCount", 5000, description,
         [&](const QString& t) { description->insertPlainText(t); },
         [&] {
             return description->toPlainText();
         }},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.counter);
        // First fills the field to two below its limit, then pastes five characters, of which "bc"
        // fit. For the person that is 298 + 2 = 300.
        f.paste(QString(f.limit - 2, u'a'));
        f.paste(QStringLiteral("bcdef"));
        EXPECT_EQ(f.text(), QString(f.limit - 2, u'a') + "bc");
        // The repeated %1 is replaced in both places, which gives "300 / 300" for a full field.
        EXPECT_EQ(shown<QLabel>(f.counter)->text(), QStringLiteral("%1 / %1").arg(f.limit));
        // A key typed into a full field changes nothing, so the length stays at the limit.
        QTest::keyClick(f.field, Qt::Key_X);
        EXPECT_EQ(f.text().size(), f.limit);
    }
    // In the middle of the description too: the text after the caret stays.
    description->setPlainText(QString(4998, u'a') + "z");
    // textCursor() returns a copy, so the moved caret has no effect until it is set back on the
    // field.
    QTextCursor caret = description->textCursor();
    caret.setPosition(10);
    description->setTextCursor(caret);
    description->insertPlainText("12345");
    // The text held 4998 + 1 = 4999 characters, which leaves room for one. Only "1" goes in at
    // position 10, the tail with its "z" is kept whole, and the caret stands after the new
    // character at 11.
    EXPECT_EQ(description->toPlainText(), QString(10, u'a') + "1" + QString(4988, u'a') + "z");
    EXPECT_EQ(description->textCursor().position(), 11);
}

TEST_F(ProtocolDetailsTest, AnAmendmentFieldLosesItsProblemOnceItIsFilledIn)
{
    const store::Protocol closed = close(issueDraft());
    open(closed.id());
    press("amendButton");
    ASSERT_TRUE(waitUntil([&] { return shown("amendmentDialog") != nullptr; }));
    // Saving with all fields empty brings up the messages that the rest of the test removes one at
    // a time.
    press("amendmentSave");
    ASSERT_TRUE(shown<QLabel>("amendmentPersonProblem"));
    ASSERT_TRUE(shown<QLabel>("amendmentDescriptionProblem"));

    // Spaces leave the problem; the first letter answers it.
    auto* person = shown<QLineEdit>("amendmentPerson");
    QTest::keyClicks(person, "  ");
    EXPECT_TRUE(shown<QLabel>("amendmentPersonProblem"));
    QTest::keyClicks(person, "J");
    EXPECT_FALSE(shown<QLabel>("amendmentPersonProblem"));
    // The field's own error mark has to go together with the message below it.
    EXPECT_FALSE(person->property("error").toBool());
    QTest::keyClicks(shown<QPlainTextEdit>("amendmentDescription"), "o");
    EXPECT_FALSE(shown<QLabel>("amendmentDescriptionProblem"));
    EXPECT_TRUE(shown<QLabel>("amendmentReasonProblem")) << "a field not touched keeps its own";

    // Emptied again, the field shows nothing until the next save.
    QTest::keyClick(person, Qt::Key_Backspace);
    // The backspace leaves two spaces, which is blank again, yet the message does not return while
    // the person is still editing.
    EXPECT_FALSE(shown<QLabel>("amendmentPersonProblem"));
}

}  // namespace

TEST_F(ProtocolDetailsTest, ATamperedPhotoIsNamedUnderTheBannerAndMarkedOnItsTile)
{
    const store::Protocol draft = issueDraft();
    const QString folder = dir.filePath("photos/2026/" + draft.id() + "/");
    // The folder is made first because the photos are written into it directly, without the file
    // store.
    QDir().mkpath(folder);
    const struct {
        const char* file;
        store::PhotoAngle angle;
    } shots[] = {{"a.jpg", store::PhotoAngle::front},
                 {"b.jpg", store::PhotoAngle::frontLeft},
                 {"c.jpg", store::PhotoAngle::left}};
    for (const auto& s : shots) {
        ASSERT_TRUE(test::writePhonePhoto(folder + s.file));
        // Each photo gets its row while its file is unchanged, and this is the state the closing
        // seals.
        await(services->photos.addPhoto(s.angle, folder + s.file, draft.id()));
    }
    const store::Protocol closed = close(draft);
    const store::IntegrityReport sealed = await(services->protocols.integrityStatus(closed.id()));
    // Proves that the protocol was intact before the change, so the broken integrity found later
    // comes from the overwritten file alone.
    ASSERT_EQ(sealed.status, store::ProtocolIntegrityStatus::valid);
    // The second photo is overwritten after the closing.
    ASSERT_TRUE(test::writePhonePhoto(folder + "b.jpg", QColor(200, 40, 40)));

    open(closed.id());
    ASSERT_TRUE(shown<QLabel>("integrityTitle"));
    EXPECT_EQ(shown<QLabel>("integrityTitle")->text(),
              "Wykryto naruszenie integralności — protokół niewiarygodny");
    ASSERT_TRUE(shown<QLabel>("integrityPhotos"));
    EXPECT_EQ(shown<QLabel>("integrityPhotos")->text(),
              "Zdjęcia niezgodne z zapisanymi plikami: zdjęcie 2 (Lewy przód) — plik "
              "zmieniony.");
    // Beside the verdict, the signature the PDF prints: the first seal's payload.
    ASSERT_TRUE(shown<QLabel>("integritySignature"));
    EXPECT_EQ(shown<QLabel>("integritySignature")->text(),
              "Sygnatura treści (jak na wydruku PDF): " +
                  protocols::formatContentSignature(*sealed.firstPayloadHash));
    // Only the changed photo's tile carries the mark.
    QStringList marked;
    for (auto* tile : navigator->findChildren<protocols::PhotoTile*>()) {
        if (tile->findChild<QLabel*>("photoIntegrityBadge")) {
            marked << tile->photo().filePath();
        }
    }
    EXPECT_EQ(marked, QStringList{folder + "b.jpg"});
    shot("protocol-details-tampered-photo");
}
