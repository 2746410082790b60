#include "services/AppServices.h"
#include "services/Pages.h"
#include "settings/ui/SettingsPage.h"
#include "shell/HomeShell.h"
#include "shell/MainWindow.h"
#include "shell/NavigationSidebar.h"
#include "store/schema/AppDatabase.h"
#include "support/AppWindowFixture.h"
#include "views/navigation/Navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace welmora;
using services::pages::dashboard;
constexpr int kSettingsPage = services::pages::settings;

namespace {

// Company data typed on "Ustawienia" › "Firma" and not saved, in the whole window.
class UnsavedEditsTest : public test::AppWindowFixture {
protected:
    void SetUp() override
    {
        AppWindowFixture::SetUp();
        click(shell()->sidebar()->item(kSettingsPage));
        page = qobject_cast<settings::SettingsPage*>(shell()->page(kSettingsPage));
        ASSERT_TRUE(page);
        ASSERT_EVENTUALLY(!page->isLoading());
        clickOn(QStringLiteral("tabCompany"));
        ASSERT_EVENTUALLY(page->selectedTab() == settings::SettingsTab::company);
        edit()->setText(QStringLiteral("Auto-Serwis Nowak"));
        ASSERT_TRUE(page->hasUnsavedChanges());
    }

    QLineEdit* edit() const { return find<QLineEdit>(QStringLiteral("companyNameEdit")); }

    // The question about unsaved changes stands in the window.
    void expectQuestion()
    {
        ASSERT_EVENTUALLY(navigator()->depth() == 1);
        auto* title = find<QLabel>(QStringLiteral("dialogTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), QStringLiteral("Masz niezapisane zmiany"));
    }
    void answer(const QString& button)
    {
        clickOn(button);
        ASSERT_EVENTUALLY(navigator()->depth() == 0 && !page->isSaving());
    }
    QStringList storedNames()
    {
        const store::SqlRows rows = test::await(
            database().select(QStringLiteral("SELECT company_name FROM company_profiles")));
        QStringList names;
        for (const store::SqlRow& row : rows) {
            names << row.text(u"company_name");
        }
        return names;
    }

    settings::SettingsPage* page = nullptr;
};

}  // namespace

TEST_F(UnsavedEditsTest, ChoosingAnotherPageAsksFirst)
{
    click(shell()->sidebar()->item(dashboard));
    expectQuestion();
    EXPECT_EQ(shell()->selectedIndex(), kSettingsPage);
    EXPECT_TRUE(shell()->sidebar()->item(kSettingsPage)->isSelected());

    // "Wróć": the page and the edit stay.
    answer(QStringLiteral("unsavedBack"));
    QTest::qWait(20);  // "Wróć" goes on to no page later either
    EXPECT_EQ(shell()->selectedIndex(), kSettingsPage);
    EXPECT_EQ(edit()->text(), QStringLiteral("Auto-Serwis Nowak"));

    // A page request from a screen is asked about too; "Odrzuć zmiany" goes on.
    services().navigationRequest.set(dashboard);
    expectQuestion();
    answer(QStringLiteral("unsavedDiscard"));
    ASSERT_EVENTUALLY(shell()->selectedIndex() == dashboard);
    EXPECT_TRUE(shell()->sidebar()->item(dashboard)->isSelected());
    EXPECT_FALSE(page->hasUnsavedChanges());
    EXPECT_EQ(edit()->text(), QString());
    EXPECT_TRUE(storedNames().isEmpty());

    // Nothing unsaved: pages change at once.
    click(shell()->sidebar()->item(kSettingsPage));
    click(shell()->sidebar()->item(dashboard));
    EXPECT_EQ(shell()->selectedIndex(), dashboard);
    EXPECT_EQ(navigator()->depth(), 0);
}

TEST_F(UnsavedEditsTest, ClosingTheWindowAsksFirstAndCanSave)
{
    mainWindow()->close();
    expectQuestion();
    answer(QStringLiteral("unsavedBack"));
    QTest::qWait(20);  // nor does the window close later
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(edit()->text(), QStringLiteral("Auto-Serwis Nowak"));

    // An invalid form is refused and the window stays.
    find<QLineEdit>(QStringLiteral("taxIdEdit"))->setText(QStringLiteral("123"));
    mainWindow()->close();
    expectQuestion();
    answer(QStringLiteral("unsavedSave"));
    QTest::qWait(20);  // as above
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_TRUE(storedNames().isEmpty());

    find<QLineEdit>(QStringLiteral("taxIdEdit"))->setText(QString());
    mainWindow()->close();
    expectQuestion();
    answer(QStringLiteral("unsavedSave"));
    ASSERT_EVENTUALLY(!mainWindow()->isVisible());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Auto-Serwis Nowak")});
}

TEST_F(UnsavedEditsTest, ClosingFromAnotherPageShowsTheEditFirst)
{
    // The edit left behind on a page out of sight.
    shell()->revealPage(dashboard);
    ASSERT_EQ(shell()->selectedIndex(), dashboard);

    mainWindow()->close();
    expectQuestion();
    EXPECT_EQ(shell()->selectedIndex(), kSettingsPage);
    answer(QStringLiteral("unsavedDiscard"));
    ASSERT_EVENTUALLY(!mainWindow()->isVisible());
    EXPECT_TRUE(storedNames().isEmpty());
}
