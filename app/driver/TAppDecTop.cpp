#include "TAppDecTop.h"

void TAppDecTop::xTakeOff(TComPic& picture)
{
    const TComSlice* slice0 = picture.slice(0);
    if (!(slice0 && slice0->referenced) && picture.isReconstructed()) {
        picture.setReconstructed(false);
        if (picture.reconstruction())
            picture.reconstruction()->setBorderExtended(false);
    }
    picture.setNeededForOutput(false);
}

void TAppDecTop::dropAllPictures(PictureList* list)
{
    if (!list || list->empty())
        return;
    list->clear();
    decoder.dropCurrentPicture();
    lastOutputPoc = kNoPicturePoc;
}

TComPic* TAppDecTop::findPicture(PictureList* list, int32_t poc)
{
    if (!list || list->empty())
        return nullptr;
    return list->findByPoc(poc);
}

void TAppDecTop::teardown(PictureList* list)
{
    dropAllPictures(list);
    decoder.releasePictures();
    destroyDecoder();
}
