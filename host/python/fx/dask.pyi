from os import PathLike
from typing import Any, Iterable, NamedTuple, Optional, Union

import distributed

_Path = Union[str, PathLike[str]]

class Outcome(NamedTuple):
    input: str
    output: str
    status: str
    line: str
    warnings: tuple[str, ...]

def apply_files(
    effect: str,
    inputs: Iterable[_Path],
    out_dir: _Path,
    *,
    client: Optional[distributed.Client] = ...,
    seed: Optional[int] = ...,
    output_format: Optional[str] = ...,
    no_clobber: bool = ...,
    **options: Any,
) -> list[Outcome]: ...
