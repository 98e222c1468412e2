/*
 * Defines the interface's constructors, copy assignment and destructor out of line, all of them
 * defaulted.
 */
#include "sdk/ft/ift_module.h"

namespace ov {
namespace ft {

IFTModule::IFTModule() = default;
IFTModule::IFTModule(const IFTModule&) = default;
IFTModule& IFTModule::operator=(const IFTModule&) = default;
IFTModule::~IFTModule() = default;

} // namespace ft
} // namespace ov
