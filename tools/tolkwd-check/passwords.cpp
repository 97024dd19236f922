#include "passwords.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace check {

namespace {

using namespace std::string_view_literals;

// With a value right behind them, at the end of any name: PGPASSWORD=VALUE, --http-passwd=VALUE.
constexpr std::array kNames = {"password="sv, "passwd="sv, "passphrase="sv, "secret="sv,
                               "token="sv,    "_pwd="sv,   "_auth="sv};

// Options of the programs whose names begin so, with a value in the next word or, behind a letter,
// in the same one.
struct valueoption {
    std::string_view program;
    std::string_view option;
    std::string_view form;
};
constexpr std::array kOptions = {
    valueoption{"", "--password", R"("--password" and a value)"},
    valueoption{"", "--pass", R"("--pass" and a value)"},
    valueoption{"curl", "-u", R"("-u" of curl and a value)"},
    valueoption{"curl", "--user", R"("--user" of curl and a value)"},
    valueoption{"mariadb", "-p", R"("-p" of mariadb and a value)"},
    valueoption{"mysql", "-p", R"("-p" of mysql and a value)"},
    valueoption{"redis-cli", "-a", R"("-a" of redis-cli and a value)"},
};

bool isvalue(std::string_view text)
{
    return !text.empty() && text.front() != '-' &&
           text.find_first_of("$`") == std::string_view::npos;
}

char lowered(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

bool isassigned(std::string_view word)
{
    std::string low(word);
    std::transform(low.begin(), low.end(), low.begin(), lowered);
    return std::any_of(kNames.begin(), kNames.end(), [&](std::string_view name) {
        const std::size_t place = low.find(name);
        return place != std::string::npos && isvalue(word.substr(place + name.size()));
    });
}

// SCHEME://NAME:PASSWORD@HOST
bool isinurl(std::string_view word)
{
    const std::size_t scheme = word.find("://");
    if (scheme == std::string_view::npos) {
        return false;
    }
    word.remove_prefix(scheme + 3);
    const std::string_view user = word.substr(0, std::min(word.find('@'), word.find('/')));
    return user.size() < word.size() && word[user.size()] == '@' && isvalue(user) &&
           user.find(':') != std::string_view::npos;
}

bool isoption(const valueoption& known, std::string_view word, std::string_view next)
{
    if (word == known.option) {
        return isvalue(next);
    }
    const bool letter = known.option.size() == 2;
    return letter && word.starts_with(known.option) && isvalue(word.substr(2));
}

using words = std::vector<std::string>;

// The simple commands of a text, each as its words. Quotes are left out, so that what `sh -c '...'`
// runs is among them.
std::vector<words> commandsin(std::string_view text)
{
    std::vector<words> commands(1);
    bool begun = false; // a word
    for (const char letter : text) {
        if (";&|()\n"sv.find(letter) != std::string_view::npos) {
            commands.emplace_back();
            begun = false;
        } else if (letter == ' ' || letter == '\t') {
            begun = false;
        } else if (letter != '"' && letter != '\'') {
            if (!std::exchange(begun, true)) {
                commands.back().emplace_back();
            }
            commands.back().back() += letter;
        }
    }
    return commands;
}

std::string_view formin(const words& command)
{
    std::string_view program; // the last word that could be the program of an option
    for (std::size_t i = 0; i < command.size(); ++i) {
        const std::string_view word = command[i];
        const std::string_view next = i + 1 < command.size() ? command[i + 1] : ""sv;
        if (isassigned(word)) {
            return R"(a name such as "password=" and a value)";
        }
        if (isinurl(word)) {
            return "a URL with a name and a password";
        }
        for (const valueoption& known : kOptions) {
            if (program.starts_with(known.program) && isoption(known, word, next)) {
                return known.form;
            }
        }
        const std::string_view name = word.substr(word.rfind('/') + 1); // npos + 1 is 0
        const bool isprogram =
            std::any_of(kOptions.begin(), kOptions.end(), [name](const valueoption& known) {
                return !known.program.empty() && name.starts_with(known.program);
            });
        program = isprogram ? name : program;
    }
    return {};
}

} // namespace

std::string_view passwordform(std::string_view command)
{
    for (const words& each : commandsin(command)) {
        if (const std::string_view form = formin(each); !form.empty()) {
            return form;
        }
    }
    return {};
}

} // namespace check
