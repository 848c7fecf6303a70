#include <QUuid>

#include "aviwriter/aviwriter.h"
#include "aviwriter/component.h"

namespace {

struct Registration
{
    QUuid classId;
    std::unique_ptr<Component> (*create)();
};

template<typename Class>
std::unique_ptr<Component> make()
{
    return std::make_unique<Class>();
}

const Registration REGISTRY[] = {
    { QUuid(AviWriter::CLASS_ID), &make<AviWriter> },
};

} // namespace

std::unique_ptr<Component> createComponent(const QString &classId)
{
    const QUuid wanted(classId.trimmed());
    if (wanted.isNull())
        return nullptr;
    for (const Registration &registration : REGISTRY)
        if (registration.classId == wanted)
            return registration.create();
    return nullptr;
}
