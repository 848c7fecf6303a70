#pragma once

#include <memory>

#include <QString>

// A class of our own that programs create by its class identifier, the way a component system
// hands out instances: the caller names the class and asks for the interface it uses.
class Component
{
public:
    virtual ~Component() = default;
};

// A new instance of the class registered under classId ("{XXXXXXXX-...}", any case, braces
// optional); nullptr when no class is registered under it.
std::unique_ptr<Component> createComponent(const QString &classId);

// The same, as the interface the caller uses; nullptr also when the class does not offer it.
template<typename Interface>
std::unique_ptr<Interface> createInstance(const QString &classId)
{
    std::unique_ptr<Component> component = createComponent(classId);
    if (auto *offered = dynamic_cast<Interface *>(component.get())) {
        component.release();
        return std::unique_ptr<Interface>(offered);
    }
    return nullptr;
}
