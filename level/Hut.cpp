#include "level/Hut.h"

TW_DEFINE_POOLED_RECORD(Hut, 32)

std::unique_ptr<Hut> Hut::clone() const {
    std::unique_ptr<Hut> copy(new Hut());
    copy->endKind = endKind;
    copy->position = position;
    copy->path = path;
    copy->colourA = colourA;
    copy->colourB = colourB;
    return copy;
}
