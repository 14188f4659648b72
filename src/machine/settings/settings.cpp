#include "machine/settings/settings.h"

const char* Settings::Get(const std::string& name) const
{
    if (auto option = options_.find(name); option != options_.end())
        return option->second.value.c_str();
    return Environment(name);
}

std::string Settings::ShownAs(const std::string& name) const
{
    auto option = options_.find(name);
    return option == options_.end() ? name : option->second.shownAs;
}

void Settings::SetOption(const std::string& name, std::string value, std::string shownAs)
{
    options_[name] = Option{std::move(value), std::move(shownAs)};
}

const char* Settings::Environment(const std::string& name) const
{
    auto variable = environment_.find(name);
    return variable == environment_.end() ? nullptr : variable->second.c_str();
}
