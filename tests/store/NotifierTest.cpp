#include "store/platform/Notifier.h"

#include <gtest/gtest.h>

#include <optional>

using namespace welmora::store;

TEST(Notifier, TellsListenersOnlyOfRealChanges)
{
    Notifier<std::optional<int>> request;
    QObject context;
    std::vector<std::optional<int>> seen;
    request.listen(&context, [&] { seen.push_back(request.value()); });

    request.set(std::nullopt);  // equal to the initial value
    request.set(3);
    request.set(3);
    request.set(4);
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{3, 4}));
}

TEST(Notifier, ListenerMayTakeAndClearTheRequestDuringTheCall)
{
    // The main window's way with a page request: take the value, clear it, act.
    Notifier<std::optional<int>> request;
    QObject shell;
    std::vector<int> shown;
    int calls = 0;
    request.listen(&shell, [&] {
        ++calls;
        const auto page = request.value();
        if (!page) {
            return;
        }
        request.set(std::nullopt);
        shown.push_back(*page);
    });
    request.set(2);
    EXPECT_EQ(shown, std::vector<int>{2});
    EXPECT_EQ(request.value(), std::nullopt);
    EXPECT_EQ(calls, 2);  // once with 2, once more with the cleared value
    request.set(2);       // the same page again is a new request
    EXPECT_EQ(shown, (std::vector<int>{2, 2}));
}

TEST(Notifier, ListenerEndsWithItsContext)
{
    Notifier<int> value(0);
    int calls = 0;
    {
        QObject context;
        value.listen(&context, [&] { ++calls; });
        value.set(1);
    }
    value.set(2);
    EXPECT_EQ(calls, 1);
}
