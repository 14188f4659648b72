// What the host read once at start and hands down as one value to the machine and the front
// ends: the environment the user gave Envtune, and over it the settings given as options.
#pragma once
#include <map>
#include <string>

class Settings {
public:
    Settings() = default;
    explicit Settings(std::map<std::string, std::string> environment) : environment_(std::move(environment)) {}

    // A setting: the option's value, else the environment's; null when neither gives one.
    const char* Get(const std::string& name) const;
    // Where the value came from, for messages: the option ("--scale") or the variable.
    std::string ShownAs(const std::string& name) const;
    void SetOption(const std::string& name, std::string value, std::string shownAs);

    // The environment as the user gave it, without the options: what DOS's environment lookup
    // and the programs the machine runs see.
    const char* Environment(const std::string& name) const;
    const std::map<std::string, std::string>& EnvironmentVariables() const { return environment_; }

private:
    struct Option {
        std::string value;
        std::string shownAs;
    };
    std::map<std::string, std::string> environment_;
    std::map<std::string, Option> options_;
};
