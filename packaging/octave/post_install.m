function post_install (desc)
  % Octave reads the help of a MEX function from the .m file of the same
  % name beside it, and pkg puts the module into the architecture's own
  % directory: a copy of sat.m goes there too. pkg uninstall removes both
  % directories.
  arch_dirs = dir (fullfile (desc.archprefix, "*", "sat.mex"));
  for i = 1:numel (arch_dirs)
    [ok, msg] = copyfile (fullfile (desc.dir, "sat.m"), arch_dirs(i).folder);
    if (! ok)
      error ("tovra-sat: cannot copy the help of sat: %s", msg);
    end
  end
end
