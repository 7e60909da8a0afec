// Forward declarations of the runtime's classes, for headers of any library
// that name them only by pointer or reference.
#pragma once

namespace plat {

class TObject;
class TPersistent;
class TComponent;
class TFiler;
class TReader;
class TWriter;
class TList;
class TThreadList;
class TStrings;
class TStringList;
class TCollection;
class TCollectionItem;
class TStream;
class TMemoryStream;
class THandleStream;
class TFileStream;
class TThread;
class TCriticalSection;
class Exception;
class TDecodeBudget;
struct TIntegerInfo;

}  // namespace plat
