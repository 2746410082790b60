/*
 * Drives the toolkit's file dialogs from the request to its answer. Each test starts a pick
 * through collect, which runs until the pick suspends, then finds the dialog under the owner
 * window, confirms, cancels or closes it, and polls a shared Outcome for the result. The waits
 * keep the event loop turning, which the suspended coroutine needs to go on. Native dialogs are
 * switched off beforehand, because the tests look for a QFileDialog they can find and click.
 */
#include "support/Await.h"
#include "support/TempDir.h"
#include "views/platform/Seams.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace welmora;
using test::waitUntil;

namespace {

// What a pick gave, once it has given anything.
template <class T>
struct Outcome {
    // Needed beside the value, because a cancelled pick ends with done true and the value empty,
    // which the value alone could not tell from a pick still open.
    bool done = false;
    std::optional<T> value;
};

// The tests drop the returned task, and the coroutine carries on by itself. It therefore takes its
// arguments by value and shares ownership of the outcome, so the result has a place to go even if
// the test has already returned.
template <class T>
QCoro::Task<void> collect(QCoro::Task<std::optional<T>> pick, std::shared_ptr<Outcome<T>> out)
{
    std::optional<T> value = co_await std::move(pick);
    out->value = std::move(value);
    // Set last, so whoever sees done also finds the value in place.
    out->done = true;
}

// The toolkit's own dialog, the one the program shows where the platform
// offers none.
class RealFileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This applies to the whole application, so it is set before a dialog is made and put back
        // in TearDown.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // Made with new because one test lets the window delete itself on closing. The QPointer
        // then turns null, and the delete in TearDown does nothing.
        owner = new QWidget;
        owner->resize(800, 600);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
        QFile file(dir.filePath(QStringLiteral("logo.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("kopie"))));
    }
    void TearDown() override
    {
        delete owner;
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    }

    QFileDialog* openDialog()
    {
        // The dialog is searched among the owner's children, so a pick has to parent it there. The
        // outcome of the wait is not checked; if no dialog was found the result is null, which the
        // callers assert on.
        QFileDialog* found = nullptr;
        waitUntil([&] {
            found = owner ? owner->findChild<QFileDialog*>() : nullptr;
            return found && found->isVisible();
        });
        return found;
    }

    // Chooses `path` and presses the dialog's confirming button, as a user would.
    static void choose(QFileDialog* dialog, const QString& path)
    {
        dialog->selectFile(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // A dialog box without a standard Open button gives null here, and then its first button
        // is taken as the confirming one.
        QPushButton* accept = buttons->button(QDialogButtonBox::Open);
        if (!accept) {
            accept = qobject_cast<QPushButton*>(buttons->buttons().value(0));
        }
        // A failed assertion leaves this helper only, not the test that called it; the caller then
        // fails when no answer arrives.
        ASSERT_NE(accept, nullptr);
        ASSERT_TRUE(accept->isEnabled());
        QTest::mouseClick(accept, Qt::LeftButton);
    }

    test::TempDataDir dir;
    QPointer<QWidget> owner;
    views::QtFileDialogs dialogs;
};

}  // namespace

TEST_F(RealFileDialogs, APickedFileArrivesAndTheDialogGoesAfterwards)
{
    auto out = std::make_shared<Outcome<QString>>();
    collect(dialogs.openFile(owner, QStringLiteral("Wybierz logo"),
                             QStringLiteral("Obrazy (*.png *.jpg *.jpeg)")),
            out);
    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Wybierz logo"));
    choose(dialog, dir.filePath(QStringLiteral("logo.png")));

    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->value.has_value());
    // Canonical paths are compared, because the temporary folder may be reached through a symbolic
    // link and the two spellings would differ.
    EXPECT_EQ(QFileInfo(*out->value).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("logo.png"))).canonicalFilePath());
    // The answer may arrive while the dialog still exists, so its deletion is awaited separately.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST_F(RealFileDialogs, APickedFolderArrivesWithTheGivenButtonLabel)
{
    auto out = std::make_shared<Outcome<QString>>();
    collect(dialogs.pickFolder(owner, QStringLiteral("Gdzie zapisać kopię?"),
                               QStringLiteral("Zapisz tutaj")),
            out);
    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Zapisz tutaj"));
    choose(dialog, dir.filePath(QStringLiteral("kopie")));

    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(out->value.has_value());
    EXPECT_EQ(QFileInfo(*out->value).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("kopie"))).canonicalFilePath());
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST_F(RealFileDialogs, CancellingGivesNoAnswer)
{
    auto files = std::make_shared<Outcome<QStringList>>();
    collect(dialogs.openFiles(owner, QStringLiteral("Dodaj zdjęcia"),
                              QStringLiteral("Obrazy (*.png *.jpg *.jpeg)")),
            files);
    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);

    ASSERT_TRUE(waitUntil([&] { return files->done; }));
    // Cancelling gives no value, which is not the same as an empty list of files.
    EXPECT_FALSE(files->value.has_value());
    // The old dialog should be gone before the next pick, since openDialog takes the first
    // QFileDialog it finds under the owner.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));

    // The next pick works as the first did.
    auto file = std::make_shared<Outcome<QString>>();
    collect(dialogs.openFile(owner, QStringLiteral("Wybierz logo"), QString()), file);
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return file->done; }));
    EXPECT_FALSE(file->value.has_value());
}

TEST_F(RealFileDialogs, ClosingTheOwnerWhileTheDialogIsOpenEndsThePick)
{
    auto out = std::make_shared<Outcome<QString>>();
    collect(dialogs.pickFolder(owner, QStringLiteral("Wskaż kopię"), QStringLiteral("Odtwórz")),
            out);
    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);

    // With this attribute, close() also schedules the window's deletion, which happens in a later
    // turn of the event loop.
    owner->setAttribute(Qt::WA_DeleteOnClose);
    owner->close();
    ASSERT_TRUE(waitUntil([&] { return owner.isNull(); }));
    // Checked without waiting: as a child of the owner, the dialog is destroyed along with it.
    EXPECT_TRUE(dialog.isNull());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // The pick ends without a value, as after a cancel, instead of staying suspended on a dialog
    // that no longer exists.
    EXPECT_FALSE(out->value.has_value());
}
