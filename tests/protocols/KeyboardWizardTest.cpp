#include "protocols/core/DamageVocabulary.h"
#include "protocols/core/PhotoAngles.h"
#include "protocols/ui/ChoiceChip.h"
#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/DamageMapPanel.h"
#include "protocols/ui/DamageMarkerPin.h"
#include "protocols/ui/DamageQuickPresets.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/SignaturePad.h"
#include "protocols/ui/SignatureStep.h"
#include "services/AppServices.h"
#include "services/FleetEntrances.h"
#include "services/Pages.h"
#include "settings/ui/SettingsPage.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "store/schema/AppDatabase.h"
#include "support/AppWindowFixture.h"
#include "support/Motion.h"
#include "support/TabWalk.h"
#include "support/TestPictures.h"
#include "support/Typing.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace welmora;
using namespace welmora::protocols;
namespace pages = services::pages;
using test::await;
using test::waitUntil;

namespace {

// The whole program from the keyboard alone, over the real window: keys sent
// where the focus is, no mouse event (but for the client's signature, which
// is drawn by hand as it must be).
class KeyboardWizardTest : public test::AppWindowFixture {
protected:
    void SetUp() override
    {
        test::AppWindowFixture::SetUp();
        activateMainWindow();
    }

    // A key typed where the focus is; nothing when nothing has it, as for a user.
    static void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_TRUE(focused()) << "nothing has the focus";
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
    }
    static void typeText(const QString& text)
    {
        ASSERT_TRUE(focused());
        test::typeText(focused(), text);
    }

    static bool focusIn(const QString& name) { return test::focusIsIn(name); }
    static std::string where() { return test::focusName(focused()).toStdString(); }

    // Tab (or Shift+Tab) until the focus is in the widget named `name`.
    static bool tabTo(const QString& name, bool forward = true)
    {
        for (int i = 0; i < 80 && !focusIn(name); ++i) {
            QTest::keyClick(focused() ? focused() : QApplication::activeWindow(),
                            forward ? Qt::Key_Tab : Qt::Key_Backtab);
        }
        return focusIn(name);
    }

    // The wizard shown (a closed one is deleted only later).
    ProtocolWizard* wizard() const
    {
        for (ProtocolWizard* w : findAll<ProtocolWizard>(QStringLiteral("protocolWizard"))) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    bool atStep(int step) const { return wizard() && wizard()->state().step() == step; }
    bool shown(const QString& name) const
    {
        const QList<QWidget*> all = findAll(name);
        return std::any_of(all.begin(), all.end(), [](QWidget* w) { return w->isVisible(); });
    }

    // The text of the label of that name shown now.
    QString shownText(const QString& name) const
    {
        for (QLabel* label : findAll<QLabel>(name)) {
            if (label->isVisible()) {
                return label->text();
            }
        }
        return {};
    }

    // Types into the focused search, takes the first option by the arrow and Enter.
    void pick(const QString& prefix, const QString& text)
    {
        ASSERT_TRUE(focusIn(prefix + "Search")) << where();
        typeText(text);
        ASSERT_EVENTUALLY(shown(prefix + "OptionsPanel"));
        type(Qt::Key_Down);
        type(Qt::Key_Return);
        ASSERT_EVENTUALLY(shown(prefix + "Chosen"));
    }

    // From the dashboard, Enter on "Wydaj pojazd": the wizard, its client's search in focus.
    void openIssueWizard()
    {
        type(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(tabTo(QStringLiteral("headerIssue")));
        type(Qt::Key_Return);
        ASSERT_EVENTUALLY(wizard() && wizard()->isVisible());
        ASSERT_EVENTUALLY(focusIn(QStringLiteral("clientSearch")));
    }

    // The parties picked by keys; "Dalej" has the focus after the vehicle.
    void pickParties()
    {
        pick(QStringLiteral("client"), QStringLiteral("nowak"));
        EXPECT_TRUE(focusIn(QStringLiteral("vehicleSearch"))) << where();
        pick(QStringLiteral("vehicle"), QStringLiteral("1234"));
        ASSERT_EVENTUALLY(focusIn(QStringLiteral("wizardNext")));
    }

    // The parties picked, Enter on "Dalej": the condition step, its mileage in focus.
    void toConditionStep()
    {
        addParties();
        openIssueWizard();
        pickParties();
        type(Qt::Key_Return);
        ASSERT_EVENTUALLY(atStep(1));
        ASSERT_EVENTUALLY(focusIn(QStringLiteral("mileageField")));
    }

    // A client and a vehicle to pick; the vehicle is returned.
    store::Vehicle addParties()
    {
        await(
            services().clients.create(QStringLiteral("Anna Nowak"), QStringLiteral("600 100 200")));
        return await(services().vehicles.create(QStringLiteral("WX 1234A"), QStringLiteral("Skoda"),
                                                QStringLiteral("Octavia")));
    }

    // The client signs: one stroke across the pad.
    void sign()
    {
        auto* step = find<SignatureStep>(QStringLiteral("signatureStep"));
        ASSERT_TRUE(step && step->pad());
        SignaturePad* pad = step->pad();
        const auto send = [pad](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, pad->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(pad, &event);
        };
        send(QEvent::MouseButtonPress, {40, 120}, Qt::LeftButton);
        for (QPointF p : {QPointF(40, 120), QPointF(90, 60), QPointF(140, 130)}) {
            send(QEvent::MouseMove, p, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, {140, 130}, Qt::NoButton);
        ASSERT_FALSE(pad->isEmpty());
    }

    std::vector<store::DamageMarker> storedMarkers(const QString& protocolId)
    {
        return await(services().damageMarkers.getForProtocol(protocolId));
    }

    void saveShot(QWidget* widget, const QString& name) const
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            waitUntil([widget] { return test::motionDone(widget); }, 2000);
            widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }
};

}  // namespace

TEST_F(KeyboardWizardTest, AHandoverWithAPresetAndAMarkerPlacedByKeysEndsSealed)
{
    toConditionStep();
    const QString id = wizard()->state().draft()->id();
    typeText(QStringLiteral("15300"));

    // "Szybkie zaznaczanie": the toggle opens it, the next Tab is its first chip.
    ASSERT_TRUE(tabTo(QStringLiteral("damagePresetsToggle")));
    type(Qt::Key_Space);
    auto* panel = find<DamageMapPanel>(QStringLiteral("damageMapPanel"));
    ASSERT_TRUE(panel && panel->presets()->isExpanded());
    const DamagePreset preset = damagePresetsForView(panel->selectedView()).front();
    type(Qt::Key_Tab);
    auto* chip = qobject_cast<ChoiceChip*>(focused());
    ASSERT_TRUE(chip) << where();
    EXPECT_EQ(chip->text(), preset.note);
    type(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EVENTUALLY(panel->markers().size() == 1);

    // Back up the card: the pin of the preset, then the drawing before it.
    ASSERT_TRUE(tabTo(QStringLiteral("damagePin"), false));
    type(Qt::Key_Backtab);
    DamageDiagram* diagram = panel->diagram();
    ASSERT_EQ(focused(), diagram);
    EXPECT_TRUE(views::showsFocusRing(diagram));
    EXPECT_EQ(diagram->accessibleName(),
              QStringLiteral("Schemat pojazdu — ") + damageViewLabel(panel->selectedView()));
    EXPECT_TRUE(diagram->accessibleDescription().contains(QStringLiteral("Strzałki")));
    type(Qt::Key_Right);
    type(Qt::Key_Right);
    type(Qt::Key_Down, Qt::ShiftModifier);
    const QPointF cross(0.5 + 2 * DamageDiagram::kCrossStep, 0.5 + DamageDiagram::kCrossLargeStep);
    EXPECT_NEAR(diagram->crossPoint().x(), cross.x(), 1e-9);
    EXPECT_NEAR(diagram->crossPoint().y(), cross.y(), 1e-9);
    saveShot(panel, QStringLiteral("damage-cross"));

    // Space opens the editor as well; cancelled, it adds nothing.
    type(Qt::Key_Space);
    ASSERT_EVENTUALLY(shown(QStringLiteral("damageEditor")));
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(!shown(QStringLiteral("damageEditor")));
    EXPECT_EQ(panel->markers().size(), 1u);

    // Enter at the cross asks what is damaged there, as a tap does.
    ASSERT_EQ(focused(), diagram) << where();
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(shown(QStringLiteral("damageEditor")));
    EXPECT_EQ(shownText(QStringLiteral("damageEditorTitle")),
              QStringLiteral("Co tu jest uszkodzone?"));
    ASSERT_TRUE(tabTo(QStringLiteral("damageKindChip_dent")));
    type(Qt::Key_Return);
    ASSERT_TRUE(tabTo(QStringLiteral("damageNoteField")));
    typeText(QStringLiteral("wgniecenie na drzwiach"));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(!shown(QStringLiteral("damageEditor")));
    ASSERT_EVENTUALLY(panel->markers().size() == 2);
    EXPECT_EQ(focused(), diagram) << "back where the marker was placed, not " << where();

    // A pin takes Enter too: its editor opens, Escape closes it.
    ASSERT_TRUE(tabTo(QStringLiteral("damagePin")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(shown(QStringLiteral("damageEditor")));
    EXPECT_EQ(shownText(QStringLiteral("damageEditorTitle")), QStringLiteral("Popraw uszkodzenie"));
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(!shown(QStringLiteral("damageEditor")));

    // On to the photos: the first empty shot has the focus, and after an
    // import into it the next one does.
    ASSERT_TRUE(tabTo(QStringLiteral("wizardNext")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(atStep(2));
    ASSERT_EVENTUALLY(qobject_cast<QAbstractButton*>(focused()) &&
                      focused()->objectName() == "emptyShotTile");
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focused())->text(),
              photoAngleLabel(store::PhotoAngle::front));
    const QString photo = QDir(dataDir().path()).filePath(QStringLiteral("../front.png"));
    ASSERT_TRUE(test::testPicture(true).save(photo));
    fileDialogs().filesAnswers.push_back(QStringList{photo});
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(shown(QStringLiteral("importWarning")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(qobject_cast<QAbstractButton*>(focused()) &&
                      qobject_cast<QAbstractButton*>(focused())->text() ==
                          photoAngleLabel(store::PhotoAngle::frontLeft));

    ASSERT_TRUE(tabTo(QStringLiteral("wizardNext")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(atStep(3));
    sign();
    ASSERT_TRUE(tabTo(QStringLiteral("closeProtocol")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(find(QStringLiteral("closingSuccessBanner")));

    const store::Protocol stored = await(services().protocols.getById(id));
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(stored.mileageKm(), 15300);
    const store::SqlRows seals = await(database().select(
        QStringLiteral("SELECT COUNT(*) AS n FROM protocol_seals WHERE protocol_id = ?"), {id}));
    EXPECT_EQ(seals.at(0).integer(u"n"), 1) << "sealed";
    const std::vector<store::DamageMarker> markers = storedMarkers(id);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].note(), preset.note);
    EXPECT_DOUBLE_EQ(markers[0].x(), preset.x);
    EXPECT_EQ(markers[1].kind(), store::DamageKind::dent);
    EXPECT_EQ(markers[1].note(), QStringLiteral("wgniecenie na drzwiach"));
    EXPECT_NEAR(markers[1].x(), cross.x(), 1e-9);
    EXPECT_NEAR(markers[1].y(), cross.y(), 1e-9);
}

TEST_F(KeyboardWizardTest, EnterPressesTheFocusedButtonOutsideADialog)
{
    addParties();
    struct Case {
        const char* what;
        int page;
        const char* control;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> pressed;
    };
    const auto routeOpen = [this] {
        return navigator()->depth() == 1;
    };
    const auto settings = [this] {
        return qobject_cast<settings::SettingsPage*>(shell()->page(pages::settings));
    };
    const std::vector<Case> cases{
        {"Wydaj pojazd", pages::dashboard, "headerIssue", Qt::Key_Return, {}, routeOpen},
        {"Przyjmij zwrot", pages::dashboard, "headerReturn", Qt::Key_Enter, Qt::KeypadModifier,
         [this] {
             return !views::Snackbar::currentText(mainWindow()).isEmpty();
         }},
        {"Nowy klient", pages::clients, "newClientButton", Qt::Key_Return, {}, routeOpen},
        {"Nowy pojazd", pages::vehicles, "newVehicleButton", Qt::Key_Enter, Qt::KeypadModifier,
         routeOpen},
        {"settings tab Firma",
         pages::settings,
         "tabCompany",
         Qt::Key_Return,
         {},
         [settings] {
             return settings()->selectedTab() == settings::SettingsTab::company;
         }},
        {"settings tab Kopia zapasowa", pages::settings, "tabBackup", Qt::Key_Enter,
         Qt::KeypadModifier,
         [settings] {
             return settings()->selectedTab() == settings::SettingsTab::backup;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type(Qt::Key_1 + c.page, Qt::ControlModifier);
        ASSERT_TRUE(tabTo(QString::fromLatin1(c.control))) << where();
        ASSERT_TRUE(qobject_cast<QAbstractButton*>(focused())) << where();
        type(c.key, c.modifiers);
        EXPECT_EVENTUALLY(c.pressed());
        // Whatever opened closes with Escape, at once.
        for (int i = 0; i < 3 && navigator()->depth() > 0; ++i) {
            type(Qt::Key_Escape);
            waitUntil([&] { return navigator()->depth() == 0; }, 1000);
        }
        ASSERT_EQ(navigator()->depth(), 0);
    }

    // Enter in a text field stays the field's: the search types on.
    type(Qt::Key_1 + pages::clients, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(QStringLiteral("clientSearch"))) << where();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focused())) << where();
    type(Qt::Key_Return);
    EXPECT_EQ(navigator()->depth(), 0);
}

TEST_F(KeyboardWizardTest, EscapeWorksRightAfterAStepChangeOrANewScreen)
{
    const store::Vehicle vehicle = addParties();

    // A new screen: Escape at once leaves a wizard without a draft.
    openIssueWizard();
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(!wizard());
    EXPECT_EVENTUALLY(navigator()->depth() == 0);

    // Each step change, by Enter on "Dalej" or "Wstecz": Escape right after
    // asks about the draft, and Escape again goes back to it.
    openIssueWizard();
    pickParties();
    const std::vector<std::pair<const char*, int>> changes{
        {"wizardNext", 1}, {"wizardNext", 2}, {"wizardBack", 1}, {"wizardNext", 2}};
    for (const auto& [control, step] : changes) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(tabTo(QString::fromLatin1(control)));
        type(Qt::Key_Return);
        ASSERT_EVENTUALLY(atStep(step));
        ASSERT_TRUE(focused());
        EXPECT_TRUE(wizard()->isAncestorOf(focused())) << where();
        type(Qt::Key_Escape);
        ASSERT_EVENTUALLY(shown(QStringLiteral("leaveDraftDialog")));
        type(Qt::Key_Escape);
        ASSERT_EVENTUALLY(!shown(QStringLiteral("leaveDraftDialog")));
    }

    // Another screen pushed over the window: Escape closes it at once.
    type(Qt::Key_Escape);
    ASSERT_EVENTUALLY(shown(QStringLiteral("leaveDraftDialog")));
    ASSERT_TRUE(tabTo(QStringLiteral("leaveKeep")));
    type(Qt::Key_Return);
    ASSERT_EVENTUALLY(!wizard() && navigator()->depth() == 0);
    views::spawn(mainWindow(),
                 services().fleetEntrances().openVehicleDetails(mainWindow(), vehicle.id()));
    ASSERT_EVENTUALLY(navigator()->depth() == 1);
    type(Qt::Key_Escape);
    EXPECT_EVENTUALLY(navigator()->depth() == 0);
}

TEST_F(KeyboardWizardTest, TabGoesThroughTheWizardInReadingOrder)
{
    toConditionStep();
    const QStringList order = test::walkTabOrder(wizard(), focused(), 80);
    const auto at = [&](const char* name) {
        return order.indexOf(QString::fromLatin1(name));
    };
    // The step's fields top to bottom, then the bottom bar; the damage card in
    // its visual order: tabs, drawing, the toggle, then the notes below.
    for (const char* name :
         {"damageDiagram", "damagePresetsToggle", "damageNotesField", "wizardBack", "wizardNext"}) {
        EXPECT_GE(at(name), 0) << name << " in " << order.join(", ").toStdString();
    }
    EXPECT_LT(at("damageDiagram"), at("damagePresetsToggle")) << order.join(", ").toStdString();
    EXPECT_LT(at("damagePresetsToggle"), at("damageNotesField")) << order.join(", ").toStdString();
    EXPECT_LT(at("damageNotesField"), at("wizardBack")) << order.join(", ").toStdString();
    EXPECT_LT(at("wizardBack"), at("wizardNext")) << order.join(", ").toStdString();
}
