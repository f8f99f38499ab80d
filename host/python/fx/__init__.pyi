from os import PathLike
from typing import Any, Callable, Literal, Optional, Sequence, TypedDict, TypeVar, Union, overload

import numpy
import numpy.typing
from PIL import Image

class Error(RuntimeError): ...
class Cancelled(Error): ...

class _Option(TypedDict, total=False):
    name: str
    option: str
    kind: Literal["slider", "choice"]
    range: tuple[int, int]
    unit: str
    choices: list[str]
    default: Union[int, str, None]
    help: str

_Array = numpy.typing.NDArray[numpy.uint8]
_Pillow = TypeVar("_Pillow", bound=Image.Image)
_Region = Union[tuple[int, int, int, int], str]
_Path = Union[str, PathLike[str]]

def effects() -> list[str]: ...
def options(effect: str) -> list[_Option]: ...
@overload
def apply(
    effect: str,
    image: _Array,
    *,
    region: Optional[_Region] = ...,
    seed: Optional[int] = ...,
    progress: Optional[Callable[[int, int], Optional[bool]]] = ...,
    **options: Union[int, str],
) -> _Array: ...
@overload
def apply(
    effect: str,
    image: _Pillow,
    *,
    region: Optional[_Region] = ...,
    seed: Optional[int] = ...,
    progress: Optional[Callable[[int, int], Optional[bool]]] = ...,
    **options: Union[int, str],
) -> _Pillow: ...
def apply_file(effect: str, input: _Path, output: _Path, **options: Any) -> None: ...
