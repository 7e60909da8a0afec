// The runtime's own error texts, in one place. Texts that end in a space or
// an opening bracket are the start of a message the caller completes; those
// with a % are Format patterns. The system error texts behind
// SysErrorMessage stay in their table in syserror.cpp.
#pragma once

namespace plat {

// Lists and collections.
inline constexpr const char* sListIndexError = "List index out of bounds (%d)";
// Like sListIndexError, this and the next pattern take one integer through %d, shown inside the
// brackets.
inline constexpr const char* sListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* sListCountError = "List count out of bounds (%d)";
inline constexpr const char* sDuplicateItem = "List does not allow duplicates";
inline constexpr const char* sSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* sDuplicateString = "String list does not allow duplicates";
// The text of sListIndexError up to the bracket, without the %d. Appending the index and a closing
// bracket gives the same message as the pattern.
inline constexpr const char* sListIndexPrefix = "List index out of bounds (";

// Objects and start-up.
inline constexpr const char* sInvalidCast = "Invalid class typecast";
// Ends in a space so the caller completes it, as with sCircularUnit and sUnsupportedCodePage
// below.
inline constexpr const char* sAbstractClass = "Abstract class ";
inline constexpr const char* sOperationAborted = "Operation aborted";
inline constexpr const char* sOutOfMemory = "Out of memory";
inline constexpr const char* sCircularUnit = "Circular unit reference to ";

// Arithmetic and conversion.
inline constexpr const char* sInvalidOp = "Invalid floating point operation";
// The floating point texts are kept apart from the integer ones (sDivByZero, sIntOverflow), so the
// message names the kind of arithmetic.
inline constexpr const char* sZeroDivide = "Floating point division by zero";
inline constexpr const char* sOverflow = "Floating point overflow";
inline constexpr const char* sDivByZero = "Division by zero";
inline constexpr const char* sIntOverflow = "Integer overflow";
inline constexpr const char* sDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* sTimeEncodeError = "Invalid argument to time encode";
inline constexpr const char* sUnsupportedCodePage = "Unsupported code page ";

// Streams and files.
inline constexpr const char* sInvalidSeekOrigin = "Invalid stream seek origin";
inline constexpr const char* sReadError = "Stream read error";
inline constexpr const char* sWriteError = "Stream write error";
inline constexpr const char* sInvalidStreamSize = "Invalid stream size";
inline constexpr const char* sMemoryStreamError = "Out of memory while expanding memory stream";
// Ends in ". " rather than a lone space, so the appended reason reads as a second sentence.
inline constexpr const char* sCannotSetSize = "Cannot set the stream size. ";
// SafeSaveToFile appends 'file "NAME". ' and the system's reason, so the message reads Cannot
// create file "NAME". followed by that reason. sFWriteError is completed the same way there.
inline constexpr const char* sFCreateError = "Cannot create ";
inline constexpr const char* sFOpenError = "Cannot open ";
inline constexpr const char* sFWriteError = "Cannot write ";
inline constexpr const char* sNotRegularFile = "It is not a regular file";

// Threads and synchronisation.
inline constexpr const char* sCriticalSectionNotInitialized = "Critical section not initialized";
// Ends in ": " so the caller appends the reason after it.
inline constexpr const char* sThreadCreateError = "Thread creation error: ";
inline constexpr const char* sThreadWaitSelfFree = "Cannot wait for a thread that frees itself";
inline constexpr const char* sNoTestClock = "No test clock is installed";
inline constexpr const char* sClockBackwards = "The clock cannot go back";

// Settings.
inline constexpr const char* sSettingsTooLarge = "The settings store would be too large";
inline constexpr const char* sInvalidRootKey = "Invalid root key";
// Two %s in order: the damaged store's name, then the name it was kept under.
inline constexpr const char* sSettingsStoreKeptAside = "The damaged settings store %s was kept as %s";
inline constexpr const char* sSettingsStoreBusy = "The settings store %s is busy";
inline constexpr const char* sSettingsNotWritten = "The settings store %s could not be written";
inline constexpr const char* sRegCreateFailed = "Failed to create key %s";
// These three quote their one %s; sRegCreateFailed and sRegMoveFailed do not.
inline constexpr const char* sRegGetDataFailed = "Failed to get data for '%s'";
inline constexpr const char* sRegSetDataFailed = "Failed to set data for '%s'";
inline constexpr const char* sInvalidRegType = "Invalid data type for '%s'";
inline constexpr const char* sRegMoveFailed = "Failed to move key %s";
inline constexpr const char* sIniCannotHold = "An INI file cannot hold the entry %s";

// Form streaming.
inline constexpr const char* sErrorReading = "Error reading %s: %s";
inline constexpr const char* sErrorReadingPrefix = "Error reading ";
inline constexpr const char* sErrorReadingLine = "Error reading %s: %s on line %d";
inline constexpr const char* sInvalidPropertyValue = "Invalid property value";
inline constexpr const char* sInvalidPropertyElement = "Invalid property value %s";
inline constexpr const char* sUnknownProperty = "Property %s does not exist";
inline constexpr const char* sReadOnlyProperty = "Property %s is read-only";
inline constexpr const char* sMethodNotFound = "Method %s not found";
inline constexpr const char* sMethodMismatch = "Method %s does not fit %s";
inline constexpr const char* sInvalidReference = "Invalid reference %s";
// Two %s: the thing found, then what it should have been.
inline constexpr const char* sReferenceMismatch = "%s is not a %s";
inline constexpr const char* sNotComponentClass = "%s is not a component class";
inline constexpr const char* sNoFormDescription = "No form description to read";
// The texts from here to sFormStringExpected start in lower case, end without a full stop and take
// no arguments. sFormExpected and sFormUnexpected each quote one %s.
inline constexpr const char* sFormTooLarge = "the description is too large";
inline constexpr const char* sFormTrailingText = "text after the last end";
inline constexpr const char* sFormIdentExpected = "identifier expected";
inline constexpr const char* sFormTooManyValues = "too many values";
inline constexpr const char* sFormTooDeep = "nesting too deep";
inline constexpr const char* sFormOddHex = "odd number of hex digits";
inline constexpr const char* sFormValueExpected = "value expected";
inline constexpr const char* sFormNumberRange = "number out of range";
inline constexpr const char* sFormHexExpected = "hex digit expected";
inline constexpr const char* sFormNumberExpected = "number expected";
inline constexpr const char* sFormBadNumber = "bad number";
inline constexpr const char* sFormUnterminatedString = "unterminated string";
inline constexpr const char* sFormCharRange = "character code out of range";
inline constexpr const char* sFormCharExpected = "character code expected";
inline constexpr const char* sFormStringExpected = "string expected";
inline constexpr const char* sFormExpected = "'%s' expected";
inline constexpr const char* sFormUnexpected = "unexpected '%s'";
// Takes one %s, the property's name.
inline constexpr const char* sWriteOneValue = "Property %s must write one value";
inline constexpr const char* sNoPropertyWritten = "No property is being written";
inline constexpr const char* sListEndWithoutList = "List end without a list";
inline constexpr const char* sInvalidFloat = "Invalid floating point value";
inline constexpr const char* sRangeError = "Range check error";
// Three %s: the one that publishes, then two words naming what was published twice.
inline constexpr const char* sPublishedTwice = "%s publishes the %s %s twice";
// Two %s: the one that registered, then what it registered twice.
inline constexpr const char* sRegisteredTwice = "%s registered its %s twice";
// Two %s joined by a dot: "TFoo" and "Bar" give "TFoo.Bar lacks a usable type".
inline constexpr const char* sPropertyWithoutType = "%s.%s lacks a usable type";
// Three %s in order: the field, what holds it, and the type it does not take.
inline constexpr const char* sFieldMismatch = "The field %s of %s does not take a %s";

// System errors.
inline constexpr const char* sOutOfResources = "Out of system resources";

}  // namespace plat
