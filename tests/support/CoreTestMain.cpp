#include <gtest/gtest.h>

#include <QCoreApplication>

// The main of the test programs of the store and the sync server: an event
// loop for the database's deliveries and the sockets, no window system.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("WelmoraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("WelmoraTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
