/*
 * Fixes the event type; UploadBulletinImgsTask fills the fields after each image.
 */
#include "core/messaging/ImagesUploadReportEvent.h"

ImagesUploadReportEvent::ImagesUploadReportEvent() : OrvanEvent(IMAGES_UPLOAD_REPORT) {}

ImagesUploadReportEvent::~ImagesUploadReportEvent() = default;
