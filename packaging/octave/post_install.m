function post_install (desc)
  % Octave reads the help of a MEX function from the .m file of the same
  % name beside it, and pkg puts the modules into the architecture's own
  % directory: a copy of each module's help text goes there too. pkg
  % uninstall removes both directories.
  for name = {"sat", "sat_read_dimacs", "sat_write_dimacs"}
    arch_dirs = dir (fullfile (desc.archprefix, "*", [name{1} ".mex"]));
    for i = 1:numel (arch_dirs)
      [ok, msg] = copyfile (fullfile (desc.dir, [name{1} ".m"]), ...
                            arch_dirs(i).folder);
      if (! ok)
        error ("tovra-sat: cannot copy the help of %s: %s", name{1}, msg);
      end
    end
  end
end
