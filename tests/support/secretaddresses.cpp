#include "support/secretaddresses.h"

#include <QTest>

namespace tavro::test {

namespace {

struct SecretAddress {
    const char *name;
    QString address;
    QStringList secrets;
    QString shown;
    bool warned;
};

QList<SecretAddress> secretAddresses(const QString &server)
{
    const QString place = QStringLiteral("tavro sur le serveur 127.0.0.1 (port 9)");
    const QString clerk = place + QStringLiteral(", utilisateur guichet");
    const QString unreadable = QStringLiteral("(adresse illisible)");
    // clang-format off
    QList<SecretAddress> rows{
        {"URI, # and ?", "postgresql://guichet:Xq7#Vk?Zw@127.0.0.1:9/tavro", {"Xq7#Vk?Zw"}, clerk, true},
        {"URI, @ : / % encoded", "postgresql://guichet:Xq7%40Vk%3aZw%2FJy%25Pb@127.0.0.1:9/tavro", {"Xq7@Vk:Zw/Jy%Pb"}, clerk, true},
        {"URI, raw colon and blank", "postgresql://guichet:Xq7:Vk Zw@127.0.0.1:9/tavro", {"Xq7:Vk Zw"}, clerk, true},
        {"URI, raw slash: misread", "postgresql://guichet:Xq7/VkZw@127.0.0.1:9/tavro", {"Xq7/VkZw"}, unreadable, false},
        {"URI, raw @: misread", "postgresql://guichet:Xq7@VkZw@127.0.0.1:9/tavro", {"Xq7@VkZw"}, unreadable, true},
        {"URI, raw %: unreadable", "postgresql://guichet:Xq7%VkZw@127.0.0.1:9/tavro", {"Xq7%VkZw"}, unreadable, false},
        {"URI, non-ASCII", "postgresql://guichet:Xq7éΩψ%E2%82%AC@127.0.0.1:9/tavro", {"Xq7éΩψ€"}, clerk, true},
        {"URI, in the query", "postgresql://127.0.0.1:9/tavro?user=guichet&password=Xq7%26Vk%3DZw&sslmode=disable",
         {"Xq7&Vk=Zw"}, clerk + QStringLiteral(", sslmode=disable"), true},
        {"URI, password and sslpassword", "postgresql://guichet:Jy4%23Pb@127.0.0.1:9/tavro?sslpassword=Xq7Vk%3FZw",
         {"Jy4#Pb", "Xq7Vk?Zw"}, clerk, true},
        {"URI, percent-encoded key names", "postgresql://guichet@127.0.0.1:9/tavro?pass%77ord=Xq7VkZw&%73slpassword=Jy4Pb",
         {"Xq7VkZw", "Jy4Pb"}, clerk, true},
        {"URI, quotes and backslash", R"(postgres://guichet:Xq7'Vk%5CZw"Jy@127.0.0.1:9/tavro)", {R"(Xq7'Vk\Zw"Jy)"}, clerk, true},
        {"key=value, escaped blank", R"(host=127.0.0.1 port=9 dbname=tavro password=Xq7\ Vk)", {"Xq7 Vk"}, place, true},
        {"key=value, quoted", R"(host=127.0.0.1 port=9 dbname=tavro user=guichet password='Xq7\'Vk\\Zw #?Jy')",
         {R"(Xq7'Vk\Zw #?Jy)"}, clerk, true},
        {"key=value, sslpassword, non-ASCII", "host=127.0.0.1 port=9 dbname=tavro sslpassword=Xq7ΩVkψ password='Jy4 Pb€'",
         {"Xq7ΩVkψ", "Jy4 Pb€"}, place, true},
        {"key=value, percent-encoded key name", "host=127.0.0.1 port=9 dbname=tavro pass%77ord=Xq7VkZw", {"Xq7VkZw"},
         unreadable, false},
        {"key=value, unterminated quote", "host=127.0.0.1 port=9 dbname=tavro password='Xq7 VkZw", {"Xq7 VkZw"}, unreadable, false},
        {"key=value, blank not escaped", "host=127.0.0.1 port=9 dbname=tavro password=Xq7 VkZw", {"Xq7 VkZw"}, unreadable, false},
        {"key=value, user named as the password", "host=127.0.0.1 port=9 dbname=tavro user=Xq7VkZw password=Xq7VkZw",
         {"Xq7VkZw"}, place + QStringLiteral(", utilisateur ***"), true},
    };
    // clang-format on
    if (!server.isEmpty()) {
        // No such role: the server says so, naming it.
        const QString host = server.section(QStringLiteral("host="), 1).section(QLatin1Char(' '), 0, 0);
        rows.append({"server, its own text",
                     server + QStringLiteral(" dbname=tavro_absent user=Xq7VkZw password=Xq7VkZw"),
                     {"Xq7VkZw"},
                     QStringLiteral("tavro_absent sur le serveur %1 (port 5432), utilisateur ***").arg(host),
                     true});
    }
    return rows;
}

} // namespace

void addSecretAddressRows(const QString &server)
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warned");
    for (const SecretAddress &a : secretAddresses(server))
        QTest::newRow(a.name) << a.address << a.secrets << a.shown << a.warned;
}

QString shownSecret(const QString &text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        for (qsizetype i = 0; i + qMin<qsizetype>(3, secret.size()) <= secret.size(); ++i) {
            if (text.contains(secret.mid(i, 3)))
                return secret.mid(i, 3);
        }
    }
    return {};
}

} // namespace tavro::test
