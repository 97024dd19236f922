#include "passwords.h"

#include <gtest/gtest.h>

namespace {

using check::passwordform;

TEST(Passwords, AreValuesBehindNamesOfPasswords)
{
    constexpr std::string_view kAssigned = R"(a name such as "password=" and a value)";
    for (const char* const text :
         {"PGPASSWORD=tiger a", "env MYSQL_PWD=tiger a", "a --http-password=tiger",
          "REDISCLI_AUTH='tiger' a", "(a && b token=tiger)", "sh -c 'a --Passwd=\"tiger\"'",
          "a http://host/?secret=tiger", "a -e \"passphrase=two words\""}) {
        EXPECT_EQ(passwordform(text), kAssigned) << text;
    }
}

TEST(Passwords, AreValuesOfOptions)
{
    EXPECT_EQ(passwordform("a --password tiger"), R"("--password" and a value)");
    EXPECT_EQ(passwordform("a --pass tiger"), R"("--pass" and a value)");
    EXPECT_EQ(passwordform("timeout 5 /usr/bin/mysqladmin -u root -ptiger ping"),
              R"("-p" of mysql and a value)");
    EXPECT_EQ(passwordform("mariadb-admin -p tiger"), R"("-p" of mariadb and a value)");
    EXPECT_EQ(passwordform("(redis-cli -a 'tiger' ping | b)"), R"("-a" of redis-cli and a value)");
    EXPECT_EQ(passwordform("curl http://host -u web:tiger"), R"("-u" of curl and a value)");
    EXPECT_EQ(passwordform("curl --user web:tiger"), R"("--user" of curl and a value)");
}

TEST(Passwords, AreInUrlsBeforeTheHost)
{
    constexpr std::string_view kUrl = "a URL with a name and a password";
    EXPECT_EQ(passwordform("a redis://:tiger@host/0"), kUrl);
    EXPECT_EQ(passwordform("a 'https://web:tiger@host:8080'"), kUrl);
    EXPECT_EQ(passwordform("a https://web@host:8080/a:b@c"), "");
    EXPECT_EQ(passwordform("a https://host:8080/mail@host"), "");
    EXPECT_EQ(passwordform("a web:tiger@host"), "");
}

TEST(Passwords, AreNotWhatTheShellPutsIn)
{
    for (const char* const text :
         {"PGPASSWORD=$(cat /root/p) a", "PGPASSWORD=\"$P\" a", "PGPASSWORD=`cat /root/p` a",
          "a --password=$P", "a --password $P", "mysql -p\"$P\"", "curl -u web:$P", "a u://w:$P@h",
          "PGPASSWORD= a"}) {
        EXPECT_EQ(passwordform(text), "") << text;
    }
}

TEST(Passwords, AreNotOtherOptions)
{
    for (const char* const text :
         {"", "a", "''", "a --password", "a --password --b", "a --password-file=/root/p",
          "PGPASSFILE=/root/p a", "ssh -p 22 host", "a -a b", "mysql -P 3306; a -pb",
          "mysql --port=3306", "service web status", "curl -fso /dev/null localhost"}) {
        EXPECT_EQ(passwordform(text), "") << text;
    }
}

} // namespace
